# Run by cpack after it has built the package (CPACK_POST_BUILD_SCRIPTS, cmake/Packaging.cmake).
#
# CPack gives a package postinst and postrm scripts that call ldconfig as soon as a shared
# object lies below /usr/lib, also in a private folder such as /usr/lib/tessaro, which the
# dynamic linker never searches. libtessaroHook.so is such a private library: the program
# loads it through its run path, the linker cache has nothing to learn about it, and Debian
# wants no ldconfig call in maintainer scripts (a trigger does that work for public
# libraries). Tessaro needs no maintainer script otherwise, so both are taken out of the
# package again with dpkg-deb, which also checks the rebuilt package.
#
# Only scripts that are exactly CPack's ldconfig call are dropped; any other script stops the
# packaging, so that nothing added later is lost silently.

# The two scripts as CPack writes them, with every run of blanks and line ends made one blank
# (each holds a ";", so they cannot stand in one list).
set(tessaro_cpack_postinst "#!/bin/sh set -e if [ \"$1\" = \"configure\" ]; then ldconfig fi")
set(tessaro_cpack_postrm "#!/bin/sh set -e if [ \"$1\" = \"remove\" ]; then ldconfig fi")

foreach(tessaro_deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT tessaro_deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tessaro_tree "${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-free")
    file(REMOVE_RECURSE "${tessaro_tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${tessaro_deb}" "${tessaro_tree}"
                    RESULT_VARIABLE tessaro_result)
    if(NOT tessaro_result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not unpack ${tessaro_deb}")
    endif()

    set(tessaro_dropped FALSE)
    foreach(tessaro_name postinst postrm)
        set(tessaro_script "${tessaro_tree}/DEBIAN/${tessaro_name}")
        if(NOT EXISTS "${tessaro_script}")
            continue()
        endif()
        file(READ "${tessaro_script}" tessaro_text)
        string(REGEX REPLACE "[ \t\r\n]+" " " tessaro_text "${tessaro_text}")
        string(STRIP "${tessaro_text}" tessaro_text)
        if(NOT tessaro_text STREQUAL tessaro_cpack_${tessaro_name})
            message(FATAL_ERROR "${tessaro_name} of ${tessaro_deb} is not CPack's ldconfig call, and is kept: "
                                "check what it does and change app/package/DropLdconfigScripts.cmake")
        endif()
        file(REMOVE "${tessaro_script}")
        set(tessaro_dropped TRUE)
    endforeach()

    if(tessaro_dropped)
        execute_process(COMMAND dpkg-deb --root-owner-group --build "${tessaro_tree}" "${tessaro_deb}"
                        OUTPUT_QUIET RESULT_VARIABLE tessaro_result)
        if(NOT tessaro_result EQUAL 0)
            message(FATAL_ERROR "dpkg-deb could not build ${tessaro_deb} again")
        endif()
        message(STATUS "Package ${tessaro_deb}: without CPack's ldconfig scripts")
    endif()
    file(REMOVE_RECURSE "${tessaro_tree}")
endforeach()
