# Cross-building the Windows program with Debian's mingw-w64 (POSIX threads, GCC 12). The Qt and
# libraries it links are in the folder tools/windows/toolchain.sh made; TESSARO_WINDOWS_SYSROOT
# (a cache variable or the environment) names it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(tessaro_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tessaro_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tessaro_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tessaro_mingw}-windres)
if(NOT TESSARO_WINDOWS_SYSROOT AND DEFINED ENV{TESSARO_WINDOWS_SYSROOT})
    set(TESSARO_WINDOWS_SYSROOT $ENV{TESSARO_WINDOWS_SYSROOT})
endif()
set(TESSARO_WINDOWS_SYSROOT "${TESSARO_WINDOWS_SYSROOT}" CACHE PATH "The folder of the cross-built Qt and libraries")
# Try-compiles see the same variable.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARO_WINDOWS_SYSROOT)
set(CMAKE_FIND_ROOT_PATH /usr/${tessaro_mingw} ${TESSARO_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's tools (moc, rcc, uic) are the build machine's, of the same Qt version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
