# What the Windows build takes from the folder tools/windows/toolchain.sh made (its env file names
# it as TESSARO_WINDOWS_SYSROOT): Qt, googletest, xkbcommon and SimpleIni, each a link to a part
# of its own. The toolchain file (cmake/WindowsToolchain.cmake) keys the cached Qt and stays as it
# is; what the project needs of the folder is set here.
if(NOT TESSARO_WINDOWS_SYSROOT OR NOT EXISTS "${TESSARO_WINDOWS_SYSROOT}/qt")
    message(FATAL_ERROR "TESSARO_WINDOWS_SYSROOT (\"${TESSARO_WINDOWS_SYSROOT}\") names no folder with Qt for "
        "Windows: run bash tools/windows/toolchain.sh, then configure with the TESSARO_WINDOWS_SYSROOT of "
        "its env file")
endif()
foreach(part qt gtest xkbcommon simpleini)
    set(dir "${TESSARO_WINDOWS_SYSROOT}/${part}")
    if(NOT EXISTS "${dir}")
        message(FATAL_ERROR "${dir} is missing: tools/windows/toolchain.sh did not finish")
    endif()
    list(APPEND CMAKE_PREFIX_PATH "${dir}")
    # The parts' own files (pkg-config's, Qt's) name their real folders, which lie beside the
    # sysroot: searches there must count as inside the find root.
    file(REAL_PATH "${dir}" real)
    list(APPEND CMAKE_FIND_ROOT_PATH "${real}")
endforeach()
# The keystroke planner finds xkbcommon through pkg-config: the Windows build's, never the
# build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${TESSARO_WINDOWS_SYSROOT}/xkbcommon/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Every program carries the project version in its version resource, which the Windows answer of
# platform/version reads back (the product "tessaro", then the file version).
enable_language(RC)
function(tessaro_add_version_resource target description)
    set(tessaro_rc_target ${target})
    set(tessaro_rc_description "${description}")
    set(tessaro_rc_build ${TESSARO_VERSION_BUILD})
    if(tessaro_rc_build STREQUAL "")
        set(tessaro_rc_build 0)
    endif()
    set(tessaro_rc_version
        "${TESSARO_VERSION_MAJOR}.${TESSARO_VERSION_MINOR}.${TESSARO_VERSION_RELEASE}.${tessaro_rc_build}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/Version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

# The build machine's rcc compresses with zstd, which the Windows Qt was built without: zlib.
set(CMAKE_AUTORCC_OPTIONS --compress-algo zlib)

# The per-user setup that cmake/WindowsPackaging.cmake makes (after every folder), named here for
# the tests that install it.
set(TESSARO_SETUP ${CMAKE_BINARY_DIR}/tessaro-setup-${PROJECT_VERSION}.exe)
