# The package's documents, installed by the install step (included from the install code of
# cmake/Packaging.cmake, which sets tessaro_package_dir, tessaro_docs_work_dir, tessaro_version
# and the folders tessaro_man1_dir and tessaro_doc_dir, relative to the prefix):
#
#   changelog      -> <doc>/changelog.gz, once its newest entry names the version installed
#   copyright      -> <doc>/copyright, uncompressed, as Debian wants it
#   man/tessaro.1  -> <man1>/tessaro.1.gz, its title line with that version and the entry's date
#
# gzip -9n keeps neither the file name nor a time stamp: the same sources give the same bytes.

file(READ "${tessaro_package_dir}/changelog" tessaro_changelog)
if(NOT tessaro_changelog MATCHES "^tessaro \\(([^)]+)\\) ")
    message(FATAL_ERROR "app/package/changelog: the first line is no entry head \"tessaro (VERSION) ...\"")
endif()
set(tessaro_changelog_version "${CMAKE_MATCH_1}")
if(NOT tessaro_changelog_version STREQUAL tessaro_version)
    message(FATAL_ERROR "app/package/changelog: the newest entry is for ${tessaro_changelog_version}, "
                        "the program is ${tessaro_version}; add an entry for ${tessaro_version}")
endif()
# The first trailer line belongs to the newest entry: " -- NAME <MAIL>  Wed, 16 Dec 2026 ...".
if(NOT tessaro_changelog MATCHES "\n -- [^\n]+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "app/package/changelog: the newest entry has no trailer line with a date")
endif()
set(tessaro_day "${CMAKE_MATCH_1}")
set(tessaro_month_name "${CMAKE_MATCH_2}")
set(tessaro_year "${CMAKE_MATCH_3}")
string(REGEX REPLACE "^0" "" tessaro_day "${tessaro_day}")
set(tessaro_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND tessaro_month_names "${tessaro_month_name}" tessaro_month)
if(tessaro_month LESS 0)
    message(FATAL_ERROR "app/package/changelog: no month \"${tessaro_month_name}\" in the newest entry's date")
endif()
math(EXPR tessaro_month "${tessaro_month} + 1")
foreach(tessaro_part tessaro_day tessaro_month)
    if(${tessaro_part} LESS 10)
        set(${tessaro_part} "0${${tessaro_part}}")
    endif()
endforeach()
set(tessaro_changelog_date "${tessaro_year}-${tessaro_month}-${tessaro_day}")

file(READ "${tessaro_package_dir}/man/tessaro.1" tessaro_page)
if(NOT tessaro_page MATCHES "\n\\.TH [^\n]*")
    message(FATAL_ERROR "app/package/man/tessaro.1: no title line (.TH)")
endif()
string(REGEX REPLACE "\n\\.TH [^\n]*"
                     "\n.TH TESSARO 1 \"${tessaro_changelog_date}\" \"tessaro ${tessaro_version}\" \"User Commands\""
                     tessaro_page "${tessaro_page}")

file(REMOVE_RECURSE "${tessaro_docs_work_dir}")
file(MAKE_DIRECTORY "${tessaro_docs_work_dir}")
file(WRITE "${tessaro_docs_work_dir}/tessaro.1" "${tessaro_page}")
file(COPY_FILE "${tessaro_package_dir}/changelog" "${tessaro_docs_work_dir}/changelog")
foreach(tessaro_doc tessaro.1 changelog)
    execute_process(COMMAND gzip -9n -c "${tessaro_doc}" OUTPUT_FILE "${tessaro_doc}.gz"
                    WORKING_DIRECTORY "${tessaro_docs_work_dir}" RESULT_VARIABLE tessaro_gzip_result)
    if(NOT tessaro_gzip_result EQUAL 0)
        message(FATAL_ERROR "gzip of ${tessaro_doc} failed: ${tessaro_gzip_result}")
    endif()
endforeach()

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${tessaro_man1_dir}" TYPE FILE
     FILES "${tessaro_docs_work_dir}/tessaro.1.gz")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${tessaro_doc_dir}" TYPE FILE
     FILES "${tessaro_docs_work_dir}/changelog.gz" "${tessaro_package_dir}/copyright")
