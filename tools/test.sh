#!/usr/bin/env bash
# Sets up the machine, builds Tessaro with warnings as errors and runs its tests.
#
#   bash tools/test.sh [--gcc] [ctest arguments]
#
# Without --gcc: clang (preset ci, with the fuzz targets), every test layer once.
# With --gcc: GCC, the distribution's compiler (preset gcc, no benchmarks or fuzz targets),
# the unit and gui layers.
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
fi
if [ "$#" -eq 0 ]; then set -- "${default_tests[@]}"; fi

bash tools/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2
ctest --preset "$preset" --no-tests=error --timeout 900 "$@"
