#!/usr/bin/env bash
# Sets up the machine, builds Tessaro and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target tessaro
exec ./build/default/bin/tessaro "$@"
