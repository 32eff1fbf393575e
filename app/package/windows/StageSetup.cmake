# Run at build time by the target `package` of the Windows build (cmake/WindowsPackaging.cmake)
# in script mode: gathers every file the setup installs into a staging folder, in its place below
# the installation folder, strips them, and writes the lists the setup script
# (app/package/windows/tessaro.nsi) includes.
#
#   cmake -DSTAGE=DIR -DPROGRAM=tessaro.exe -DOWN_DLLS=a.dll;... -DPLUGINS=sub/a.dll;... -DQT_DIR=DIR
#         -DDLL_DIRS=DIR;... -DQT_CONF=FILE -DOBJDUMP=TOOL -DSTRIP=TOOL -DFILES_NSH=FILE
#         -P StageSetup.cmake
#
# - the program and every DLL the build puts beside it (OWN_DLLS: the keyboard-hook library and
#   any later one),
# - Qt's plugins (PLUGINS, relative to QT_DIR/plugins) in their folders, and qt.conf, which
#   makes Qt look for them beside the program,
# - every DLL these import that lies in DLL_DIRS (Qt's, mingw's runtime), found with objdump;
#   what is found nowhere there must be the system's, and a name of Qt or mingw among those stops
#   the build, since the installed program would not start.
cmake_minimum_required(VERSION 3.25)

foreach(var STAGE PROGRAM QT_DIR DLL_DIRS QT_CONF OBJDUMP STRIP FILES_NSH)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "StageSetup.cmake: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")

# The program and the DLLs beside it.
set(own_dlls ${OWN_DLLS})
file(COPY "${PROGRAM}" ${own_dlls} DESTINATION "${STAGE}")
get_filename_component(program_name "${PROGRAM}" NAME)
set(scanned_exes "${STAGE}/${program_name}")
set(scanned_libs)
foreach(dll IN LISTS own_dlls)
    get_filename_component(name "${dll}" NAME)
    list(APPEND scanned_libs "${STAGE}/${name}")
endforeach()

# Qt's plugins, each in its folder.
foreach(plugin IN LISTS PLUGINS)
    set(source "${QT_DIR}/plugins/${plugin}")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "StageSetup.cmake: ${source} is missing: the Qt of tools/windows/toolchain.sh has no ${plugin}")
    endif()
    get_filename_component(sub "${plugin}" DIRECTORY)
    file(COPY "${source}" DESTINATION "${STAGE}/${sub}")
    list(APPEND scanned_libs "${STAGE}/${plugin}")
endforeach()
file(COPY "${QT_CONF}" DESTINATION "${STAGE}")

# The DLLs they import, from Qt's and mingw's folders, and the DLLs those import. The names are
# compared as Windows compares them, without regard to case (file(GET_RUNTIME_DEPENDENCIES) looks
# for the lower-case name on the build machine's file system, which is not Windows').
set(known)
foreach(dir IN LISTS DLL_DIRS)
    file(GLOB dlls LIST_DIRECTORIES false "${dir}/*.dll")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" lower)
        if(NOT DEFINED known_${lower})
            set(known_${lower} "${dll}")
        endif()
    endforeach()
endforeach()
set(pending ${scanned_exes} ${scanned_libs})
set(seen)
foreach(file IN LISTS pending)
    get_filename_component(name "${file}" NAME)
    string(TOLOWER "${name}" lower)
    list(APPEND seen "${lower}")
endforeach()
set(unresolved)
while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "StageSetup.cmake: ${OBJDUMP} cannot read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" name "${import}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" lower)
        if(lower IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${lower}")
        if(DEFINED known_${lower})
            file(COPY "${known_${lower}}" DESTINATION "${STAGE}")
            get_filename_component(staged_name "${known_${lower}}" NAME)
            list(APPEND pending "${STAGE}/${staged_name}")
        else()
            list(APPEND unresolved "${lower}")
        endif()
    endforeach()
endwhile()
list(SORT unresolved)
foreach(name IN LISTS unresolved)
    if(name MATCHES "^(qt6|lib)")
        message(FATAL_ERROR "StageSetup.cmake: ${name} is imported but lies in none of ${DLL_DIRS}")
    endif()
endforeach()
string(REPLACE ";" " " unresolved_text "${unresolved}")
message(STATUS "Setup: the system's DLLs the program imports: ${unresolved_text}")

# Stripped: the symbol tables are of no use on the user's machine.
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT staged)
foreach(file IN LISTS staged)
    if(file MATCHES "\\.(exe|dll)$")
        execute_process(COMMAND "${STRIP}" --strip-unneeded "${STAGE}/${file}" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "StageSetup.cmake: ${STRIP} failed on ${file}")
        endif()
    endif()
endforeach()

# The lists of the setup script: install, check and remove the same files.
set(install_lines)
set(check_lines)
set(remove_lines)
set(dirs)
set(size 0)
set(current_dir "-")
foreach(file IN LISTS staged)
    get_filename_component(dir "${file}" DIRECTORY)
    string(REPLACE "/" "\\" win_file "${file}")
    if(NOT dir STREQUAL current_dir)
        if(dir STREQUAL "")
            list(APPEND install_lines "    SetOutPath \"$INSTDIR\"")
        else()
            string(REPLACE "/" "\\" win_dir "${dir}")
            list(APPEND install_lines "    SetOutPath \"$INSTDIR\\${win_dir}\"")
            list(APPEND dirs "${win_dir}")
        endif()
        set(current_dir "${dir}")
    endif()
    list(APPEND install_lines "    File \"${STAGE}/${file}\"")
    list(APPEND check_lines "    !insertmacro TessaroCheckFile \"${win_file}\"")
    list(APPEND remove_lines "    Delete \"$INSTDIR\\${win_file}\"")
    file(SIZE "${STAGE}/${file}" bytes)
    math(EXPR size "${size} + ${bytes}")
endforeach()
list(REMOVE_DUPLICATES dirs)
list(SORT dirs)
list(REVERSE dirs)
foreach(dir IN LISTS dirs)
    list(APPEND remove_lines "    RMDir \"$INSTDIR\\${dir}\"")
endforeach()
math(EXPR size_kb "(${size} + 1023) / 1024")
list(JOIN install_lines "\n" install_text)
list(JOIN check_lines "\n" check_text)
list(JOIN remove_lines "\n" remove_text)
# A program file that cannot be opened for writing is in use: its name goes to $R0.
file(WRITE "${FILES_NSH}" "; Written by app/package/windows/StageSetup.cmake: the files of the setup.
!define TESSARO_SIZE_KB ${size_kb}

!macro TessaroCheckFile NAME
    \${If} \${FileExists} \"$INSTDIR\\\${NAME}\"
        ClearErrors
        FileOpen $R1 \"$INSTDIR\\\${NAME}\" a
        \${If} \${Errors}
            StrCpy $R0 \"$R0$INSTDIR\\\${NAME}$\\r$\\n\"
        \${Else}
            FileClose $R1
        \${EndIf}
    \${EndIf}
!macroend

!macro TessaroCheckFiles
${check_text}
!macroend

!macro TessaroInstallFiles
${install_text}
    SetOutPath \"$INSTDIR\"
!macroend

!macro TessaroRemoveFiles
${remove_text}
!macroend
")
list(LENGTH staged count)
message(STATUS "Setup: ${count} files, ${size_kb} KiB, staged in ${STAGE}")
