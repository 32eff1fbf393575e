# One target that every target of the project links: language level, warnings and the
# Qt strictness macros, so that no target can forget them.
add_library(tessaro_options INTERFACE)
target_compile_features(tessaro_options INTERFACE cxx_std_20)
target_compile_options(tessaro_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    $<$<BOOL:${TESSARO_WERROR}>:-Werror>)
target_compile_definitions(tessaro_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_NO_FOREACH
    QT_STRICT_ITERATORS
    TESSARO_VERSION_MAJOR=${TESSARO_VERSION_MAJOR}
    TESSARO_VERSION_MINOR=${TESSARO_VERSION_MINOR}
    TESSARO_VERSION_RELEASE=${TESSARO_VERSION_RELEASE}
    TESSARO_VERSION_BUILD=${TESSARO_VERSION_BUILD})
target_include_directories(tessaro_options INTERFACE ${PROJECT_SOURCE_DIR})

# What Google Test prints at the end of a run with skipped cases and no failed one: the list of
# skipped cases at the start of a line, not followed by the list of failed ones. ctest marks a
# test whose output matches as skipped whatever its exit code, so a run that also failed must not
# match.
set(TESSARO_GTEST_SKIPPED
    "(^|\n)\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*([^[]|\\[[^ ]|\\[ [^ ]|\\[  [^FS]|$)")

# tessaro_add_test(NAME name LABEL layer SOURCES ... LIBS ... [ENV ...] [WRAP command...])
# One test executable per area; ctest runs it once, labelled with its layer, and reports it as
# skipped when a case of it was skipped and none failed.
function(tessaro_add_test)
    cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV;WRAP" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE tessaro_options ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_WRAP} $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${T_ENV}" SKIP_REGULAR_EXPRESSION "${TESSARO_GTEST_SKIPPED}")
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so that a new area needs no
# edit of its parent.
function(tessaro_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
