#!/usr/bin/env bash
# with-wine.sh PROGRAM.exe [ARGS...]
# Runs a Windows program of the build under Wine and ends with its exit code:
# - in the private Wine prefix TESSARO_WINE_PREFIX, made with `wineboot -i` by the first caller
#   that finds none (about 15 s); a lock makes tests that start at once wait for it. ctest makes
#   it fresh once per run (--prepare) and removes it after (--remove); its tests use it one after
#   the other, each with a Wine server of its own (see the end).
# - WINEDEBUG=-all: Wine's own lines would be taken for the program's; no crash debugger, so that
#   a crash ends the program with a code that is not 0;
# - Qt's DLLs and mingw's runtime (libstdc++, libgcc, winpthread) through WINEPATH, from
#   TESSARO_WINDOWS_SYSROOT (tools/windows/toolchain.sh); Qt finds its plugins beside its DLLs;
# - Wine hands no variable named QT_* to the program: QT_QPA_PLATFORM becomes the argument
#   -platform, and Qt's lines go to standard error through the prefix's own environment
#   (QT_FORCE_STDERR_LOGGING; without a console window Qt would send them to the debugger), where
#   Qt's offscreen platform also finds the fonts the Linux tests have (QT_QPA_FONTDIR: DejaVu; Qt
#   for Windows brings none);
# - GTEST_OUTPUT (tests/support/run-gtest.py names a Unix folder) as the Windows path of it;
# - XKB_CONFIG_ROOT: the build machine's XKB data as the program sees it, for the keymaps of the
#   keystroke planner.
# TESSARO_WINE_BARE=1 leaves out WINEPATH and XKB_CONFIG_ROOT: an installed program, which must
# find everything beside itself as on a PC.
#
# with-wine.sh --prepare   removes what an earlier run left and makes the prefix
# with-wine.sh --remove    ends the prefix's Wine processes and removes it
set -u

say() { echo "with-wine: $*" >&2; }

if [ $# -eq 0 ]; then
    echo "usage: with-wine.sh PROGRAM.exe [ARGS...] | --prepare | --remove" >&2
    exit 2
fi
prefix="${TESSARO_WINE_PREFIX:-}"
sysroot="${TESSARO_WINDOWS_SYSROOT:-}"
if [ -z "$prefix" ] || [ -z "$sysroot" ]; then
    say "TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT must be set (the test's environment sets them)"
    exit 2
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ ! -x "$wine" ]; then
    say "wine64 is not installed"
    exit 1
fi
# Without Wine's menu builder: a start-menu link of a setup would become a menu entry of the build
# machine's desktop.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# winepath_w PATH: the Windows path of a Unix path.
winepath_w() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

fonts=/usr/share/fonts/truetype/dejavu
if [ ! -d "$fonts" ]; then
    say "$fonts is missing (fonts-dejavu-core: the fonts of the widget tests)"
    exit 1
fi

# make_prefix: the prefix, made once under the lock; true when it is ready.
make_prefix() {
    mkdir -p "$(dirname "$prefix")"
    exec 8>"$prefix.lock"
    flock 8
    if [ ! -f "$prefix/.tessaro-ready" ]; then
        rm -rf "$prefix"
        # Without the crash debugger (winedbg), a program that crashes ends with the exception's
        # code (0xC0000005: 5); with it, the program's exit code would be 0.
        if ! "$wine" wineboot -i >"$prefix.log" 2>&1 ||
            ! "$wine" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
                >>"$prefix.log" 2>&1 ||
            ! "$wine" reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >>"$prefix.log" 2>&1 ||
            ! "$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d "$(winepath_w "$fonts")" /f \
                >>"$prefix.log" 2>&1 ||
            ! wineserver -w; then
            say "wineboot -i failed in $prefix:"
            cat "$prefix.log" >&2
            flock -u 8
            return 1
        fi
        touch "$prefix/.tessaro-ready"
    fi
    flock -u 8
    exec 8>&-
}

case "$1" in
--prepare)
    if [ -d "$prefix" ]; then
        wineserver -k 2>/dev/null
        rm -rf "$prefix"
    fi
    make_prefix
    exit $?
    ;;
--remove)
    if [ -d "$prefix" ]; then
        wineserver -k 2>/dev/null
        rm -rf "$prefix"
    fi
    rm -f "$prefix.lock" "$prefix.log"
    exit 0
    ;;
esac

make_prefix || exit 1

if [ -n "${TESSARO_WINE_BARE:-}" ]; then
    unset WINEPATH XKB_CONFIG_ROOT
else
    dll_path=""
    for dir in "$sysroot/qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib; do
        if [ ! -d "$dir" ]; then
            say "$dir is missing (the DLLs the program needs)"
            exit 1
        fi
        dll_path="${dll_path:+$dll_path;}$(winepath_w "$dir")"
    done
    export WINEPATH="$dll_path"
    XKB_CONFIG_ROOT=$(winepath_w /usr/share/X11/xkb)
    export XKB_CONFIG_ROOT
fi
case "${GTEST_OUTPUT:-}" in
xml:*/)
    folder=$(winepath_w "${GTEST_OUTPUT#xml:}")
    export GTEST_OUTPUT="xml:${folder%\\}\\"
    ;;
esac
# The program has the prefix's Wine server to itself and the server ends with it (no persistence):
# Wine's desktop process keeps the display of the program that started it (a gui test's Xvfb, or
# none), so the next test must start its own. Tests of one run share the prefix one after the
# other (ctest's default), not at once.
# TESSARO_WINE_BESIDE=1: the program runs beside others of the prefix (a second start, the request
# command beside the running program): it neither makes the server end with it nor waits for it.
if [ -z "${TESSARO_WINE_BESIDE:-}" ]; then
    wineserver -p0 2>/dev/null
fi
program=$1
shift
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
    set -- -platform "$QT_QPA_PLATFORM" "$@"
fi
"$wine" "$program" "$@"
rc=$?
if [ -z "${TESSARO_WINE_BESIDE:-}" ]; then
    wineserver -w
fi
exit $rc
