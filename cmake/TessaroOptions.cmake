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

# tessaro_add_test(NAME name LABEL layer SOURCES ... LIBS ... [ENV ...] [WRAP command...])
# One test executable per area; ctest runs it once, labelled with its layer.
function(tessaro_add_test)
    cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV;WRAP" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE tessaro_options ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_WRAP} $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${T_ENV}")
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
