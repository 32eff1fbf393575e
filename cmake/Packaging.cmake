# Installation of the desktop files and the package's documents (manual page, changelog,
# copyright), and the Debian package (cpack -G DEB in the build folder; tools/package-check.sh
# builds and checks it). The program and the keyboard-hook library carry their own install
# rules (app/, hook/); the program's install run path ($ORIGIN/../lib/tessaro) finds the
# library.
include(GNUInstallDirs)

set(tessaro_package_dir ${PROJECT_SOURCE_DIR}/app/package)
install(FILES ${tessaro_package_dir}/tessaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tessaro_package_dir}/tessaro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Autostart entry, off until the user switches it on in the session settings. Its folder is
# decided at install time: /etc/xdg/autostart for the prefix /usr (the package), else below the
# prefix. In the package it is a conffile (app/package/conffiles): a change the administrator
# made survives an update.
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(tessaro_autostart_dir /etc/xdg/autostart)
    else()
        set(tessaro_autostart_dir \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
    endif()
    file(INSTALL DESTINATION \"\${tessaro_autostart_dir}\" TYPE FILE RENAME tessaro.desktop
        FILES \"${tessaro_package_dir}/tessaro-autostart.desktop\")
")

# The changelog's newest entry must name the version being installed, and dates the manual
# page; both are checked and gzipped at install time (app/package/InstallDocs.cmake), so that
# the package of a build folder that built only tessaro and tessaroHook has them. The package
# is native (its version has no Debian revision): the changelog is changelog.gz.
install(CODE "
    set(tessaro_package_dir \"${tessaro_package_dir}\")
    set(tessaro_docs_work_dir \"${CMAKE_CURRENT_BINARY_DIR}/package-docs\")
    set(tessaro_version \"${PROJECT_VERSION}\")
    set(tessaro_man1_dir \"${CMAKE_INSTALL_MANDIR}/man1\")
    set(tessaro_doc_dir \"${CMAKE_INSTALL_DOCDIR}\")
    include(\"${tessaro_package_dir}/InstallDocs.cmake\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <tessaro@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Types measurement values received over MQTT into the focused application")
# Lines of at most 72 characters: dpkg shows them as they stand.
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaro is a tray program for Linux desktops (X11 and Wayland). It\n"
    "connects to an MQTT broker as an MQTT 3.1 client, listens to the\n"
    "gateway of a measuring instrument and types every fresh reading into\n"
    "the window that has the keyboard focus, optionally with the locale's\n"
    "decimal separator and an Enter key.\n"
    "A global hotkey asks the gateway for a reading. The user interface is\n"
    "German.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Install into the staging folder with DESTDIR, so that the prefix is /usr at install time.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: the X11 platform plugin of Qt and
# libsecret, through which QtKeychain reaches the Secret Service.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsecret-1-0")
# A Secret Service keeps the MQTT password; without one the default password applies. On a
# Wayland desktop Qt's Wayland platform plugin lets the window run natively, and GNOME and KDE
# Plasma reach typing through the desktop portal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc | kwalletmanager, qt6-wayland, xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${tessaro_package_dir}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack adds maintainer scripts that run ldconfig for any shared object below /usr/lib; this
# one drops them again (see the script for why).
set(CPACK_POST_BUILD_SCRIPTS ${tessaro_package_dir}/DropLdconfigScripts.cmake)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE tessaro_deb_arch
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT tessaro_deb_arch)
    set(tessaro_deb_arch amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${tessaro_deb_arch})
set(CPACK_DEBIAN_FILE_NAME "tessaro_${CPACK_PACKAGE_VERSION}_${tessaro_deb_arch}.deb")
include(CPack)
