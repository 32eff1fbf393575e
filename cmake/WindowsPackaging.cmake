# The per-user setup of the Windows program, tessaro-setup-<version>.exe in the build folder:
# the target `package` (part of the default build, so that the tests under Wine find it) gathers
# the program, the DLLs beside it, Qt's DLLs and plugins and mingw's runtime into a staging folder
# (app/package/windows/StageSetup.cmake) and makes the setup with makensis from
# app/package/windows/tessaro.nsi. Debian's nsis package brings makensis
# (tools/install-deps.sh).
find_program(TESSARO_MAKENSIS makensis)
if(NOT TESSARO_MAKENSIS)
    message(FATAL_ERROR "makensis is missing (Debian's nsis package): bash tools/install-deps.sh installs it")
endif()

# The four numbers of the setup's version resource, as the program's (cmake/Windows.cmake).
set(tessaro_setup_file_version ${TESSARO_VERSION_MAJOR}.${TESSARO_VERSION_MINOR}.${TESSARO_VERSION_RELEASE})
if(TESSARO_VERSION_BUILD STREQUAL "")
    string(APPEND tessaro_setup_file_version .0)
else()
    string(APPEND tessaro_setup_file_version .${TESSARO_VERSION_BUILD})
endif()
set(tessaro_setup_dir ${PROJECT_SOURCE_DIR}/app/package/windows)
set(tessaro_setup ${TESSARO_SETUP})
set(tessaro_setup_stage ${CMAKE_BINARY_DIR}/package/stage)
set(tessaro_setup_files ${CMAKE_BINARY_DIR}/package/files.nsh)

# Qt's plugins the program loads: the platform of its windows, the system's look of its widgets,
# TLS to the broker through the system's Schannel. It reads no image files (its icons are drawn,
# the style sheet's PNG is read by Qt Gui itself), so no plugin of imageformats/.
set(tessaro_setup_plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)
# Where the DLLs the program imports come from: Qt's, and mingw's runtime (libstdc++, libgcc,
# winpthread) as tests/support/with-wine.sh finds them.
set(tessaro_setup_dll_dirs ${TESSARO_WINDOWS_SYSROOT}/qt/bin /usr/lib/gcc/x86_64-w64-mingw32/12-posix
    /usr/x86_64-w64-mingw32/lib)

# The DLL targets the build puts beside tessaro.exe (the keyboard-hook library and any later one):
# the setup is made again when one of them changes. Tests' own are not the program's.
function(tessaro_setup_dll_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    set(found)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(output_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
        if((type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY") AND output_dir STREQUAL tessaro_bin)
            list(APPEND found ${target})
        endif()
    endforeach()
    foreach(subdir IN LISTS subdirs)
        if(NOT subdir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
            tessaro_setup_dll_targets(${subdir} sub)
            list(APPEND found ${sub})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
get_target_property(tessaro_bin tessaro RUNTIME_OUTPUT_DIRECTORY)
tessaro_setup_dll_targets(${PROJECT_SOURCE_DIR} tessaro_setup_dlls)
message(STATUS "Setup: the DLLs beside tessaro.exe: ${tessaro_setup_dlls}")

set(tessaro_setup_dll_files)
foreach(target IN LISTS tessaro_setup_dlls)
    list(APPEND tessaro_setup_dll_files $<TARGET_FILE:${target}>)
endforeach()

add_custom_command(OUTPUT ${tessaro_setup}
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${tessaro_setup_stage} -DPROGRAM=$<TARGET_FILE:tessaro>
        "-DOWN_DLLS=${tessaro_setup_dll_files}" "-DPLUGINS=${tessaro_setup_plugins}"
        -DQT_DIR=${TESSARO_WINDOWS_SYSROOT}/qt "-DDLL_DIRS=${tessaro_setup_dll_dirs}"
        -DQT_CONF=${tessaro_setup_dir}/qt.conf -DOBJDUMP=${CMAKE_OBJDUMP} -DSTRIP=${CMAKE_STRIP}
        -DFILES_NSH=${tessaro_setup_files} -P ${tessaro_setup_dir}/StageSetup.cmake
    COMMAND ${TESSARO_MAKENSIS} -V2 -NOCD -DTESSARO_VERSION=${PROJECT_VERSION}
        -DTESSARO_FILE_VERSION=${tessaro_setup_file_version}
        -DTESSARO_FILES=${tessaro_setup_files} -DTESSARO_OUTFILE=${tessaro_setup} ${tessaro_setup_dir}/tessaro.nsi
    DEPENDS tessaro ${tessaro_setup_dlls}
        ${tessaro_setup_dir}/tessaro.nsi ${tessaro_setup_dir}/qt.conf ${tessaro_setup_dir}/StageSetup.cmake
    COMMENT "Making the setup tessaro-setup-${PROJECT_VERSION}.exe"
    VERBATIM)
add_custom_target(package ALL DEPENDS ${tessaro_setup})
