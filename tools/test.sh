#!/usr/bin/env bash
# Sets up the machine, builds Tessaro with warnings as errors and runs its tests.
#
#   bash tools/test.sh [--gcc | --windows] [ctest arguments]
#
# Without an option: clang (preset ci, with the fuzz targets), every test layer once.
# With --gcc: GCC, the distribution's compiler (preset gcc, no benchmarks or fuzz targets),
# the unit and gui layers.
# With --windows: the Windows program (preset windows: Debian's mingw-w64 and the Qt that
# tools/windows/toolchain.sh builds once and keeps outside the clone), its tests under Wine.
# ctest arguments choose tests instead (for example: -L unit, -R Codec, -E fuzz).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

preset=ci
default_tests=()
if [ "${1:-}" = "--gcc" ]; then
    shift
    preset=gcc
    default_tests=(-L '^(unit|gui)$')
elif [ "${1:-}" = "--windows" ]; then
    shift
    preset=windows
fi
if [ "$#" -eq 0 ]; then set -- "${default_tests[@]}"; fi

bash tools/install-deps.sh
if [ "$preset" = windows ]; then
    sysroot=$(bash tools/windows/toolchain.sh | tail -1)
    export TESSARO_WINDOWS_SYSROOT=$sysroot
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2
ctest --preset "$preset" --no-tests=error --timeout 900 "$@"
