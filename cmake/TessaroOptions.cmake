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

# Every test of Google Test runs through this runner: a failure (an exit code, a crash) stays a
# failure, cases skipped with none failed make the test "skipped" in ctest (exit code 77), and with
# CI=true a skip fails unless tests/skips-allowed.txt names the case and why it may skip there.
# Debian's interpreter first: another python3 on the PATH may come and go with its user's set-up.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python of the test runner")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TESSARO_TEST_RUNNER ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/support/run-gtest.py
    ${PROJECT_SOURCE_DIR}/tests/skips-allowed.txt)
set(TESSARO_TEST_SKIPPED_CODE 77)

# Whether every test must be built: on (the default under CI=true) a missing test dependency stops
# the configure instead of leaving its tests out.
if("$ENV{CI}" STREQUAL "true")
    set(tessaro_require_default ON)
else()
    set(tessaro_require_default OFF)
endif()
option(TESSARO_REQUIRE_ALL_TESTS "Stop the configure when a dependency of some test is missing"
    ${tessaro_require_default})

# tessaro_test_dependency_missing(WHAT): says which tests are left out for want of WHAT, or stops
# the configure where every test must be built.
function(tessaro_test_dependency_missing what)
    if(TESSARO_REQUIRE_ALL_TESTS)
        message(FATAL_ERROR "${what} is missing, and TESSARO_REQUIRE_ALL_TESTS (on under CI=true) "
            "allows no test to be left out; bash tools/install-deps.sh installs it")
    endif()
    message(STATUS "${what} missing: the tests that need it are left out or skip")
endfunction()

# tessaro_add_test(NAME name LABEL layer SOURCES ... LIBS ... [ENV ...] [WRAP command...])
# One test executable per area; ctest runs it once, labelled with its layer, through the runner.
# On Windows the executable runs under Wine (tests/support/with-wine.sh, in the Wine prefix of the
# test run: the fixture tessaro_wine), the gui layer's with Xvfb for Wine's windows.
function(tessaro_add_test)
    cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV;WRAP" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE tessaro_options ${T_LIBS})
    if(WIN32)
        tessaro_add_version_resource(${T_NAME} "Tessaro test ${T_NAME}")
        if(T_LABEL STREQUAL "gui")
            list(APPEND T_WRAP ${TESSARO_WITH_XVFB})
        endif()
        list(APPEND T_WRAP ${TESSARO_WITH_WINE})
        list(APPEND T_ENV TESSARO_WINE_PREFIX=${TESSARO_WINE_PREFIX} TESSARO_WINDOWS_SYSROOT=${TESSARO_WINDOWS_SYSROOT})
    endif()
    add_test(NAME ${T_NAME} COMMAND ${TESSARO_TEST_RUNNER} ${T_WRAP} $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${T_ENV}" SKIP_RETURN_CODE ${TESSARO_TEST_SKIPPED_CODE})
    if(WIN32)
        set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED tessaro_wine)
    endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so that a new area needs no
# edit of its parent. tessaro_add_subdirectories(SKIP folder...) leaves the named folders out
# (those of another operating system).
function(tessaro_add_subdirectories)
    cmake_parse_arguments(A "" "" "SKIP" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(child IN_LIST A_SKIP)
            continue()
        endif()
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
