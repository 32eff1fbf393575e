#!/usr/bin/env bash
# Sets up the machine, builds Tessaro with warnings as errors and runs every test layer once.
# Extra arguments go to ctest (for example: -L unit, -R Codec, -E fuzz).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j2
ctest --preset ci --no-tests=error --timeout 900 "$@"
