#!/usr/bin/env bash
# package-check.sh [BUILD_DIR]
# Builds the Debian package in BUILD_DIR (default build/package) from the two targets it holds,
# tessaro and tessaroHook, and checks it: lintian on the package, desktop-file-validate on the
# desktop files it installs. A folder without a CMake cache is configured first (preset
# default, without tests and benchmarks, ccache when present).
#
# Exit status: 0 when lintian reports no error and the desktop files are valid (lintian's
# warnings and notes are listed, they do not fail the check); 1 on a lintian error, an invalid
# desktop file or a missing tool; 2 on wrong arguments; a failed build or cpack run ends the
# script with its own status.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
    sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

case "${1:-}" in
-h | --help)
    usage
    exit 0
    ;;
-*)
    echo "package-check: unknown option $1" >&2
    usage >&2
    exit 2
    ;;
esac
if [ $# -gt 1 ]; then
    echo "package-check: one build folder at most" >&2
    usage >&2
    exit 2
fi
build=${1:-$root/build/package}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

for tool in cmake cpack dpkg-deb lintian desktop-file-validate; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "package-check: $tool is missing (bash tools/install-deps.sh installs it)" >&2
        exit 1
    fi
done

# cpack installs the project first; without this setting that install would build every
# target (tests, benchmarks) instead of the two the package needs.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$build" >/dev/null
else
    launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    (cd "$root" && cmake --preset default -B "$build" "${launcher[@]}" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
        -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCH=OFF >/dev/null)
fi
cmake --build "$build" --target tessaro tessaroHook -j2

# A package left from an earlier run must not be checked in place of this one.
rm -f "$build"/tessaro_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/tessaro_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package-check: cpack made no single tessaro_*.deb in $build" >&2
    exit 1
fi
deb=${debs[0]}
echo "package-check: checking $deb"

failed=0

# Every tag down to notes and pedantic ones is listed; only errors fail.
lintian_out=$(mktemp)
tree=$(mktemp -d)
trap 'rm -rf "$lintian_out" "$tree"' EXIT
set +e
lintian --display-info --pedantic --tag-display-limit 0 --fail-on error "$deb" >"$lintian_out" 2>&1
lintian_status=$?
set -e
grep -v '^running with root privileges is not recommended!$' "$lintian_out" || true
errors=$(grep -c '^E: ' "$lintian_out" || true)
warnings=$(grep -c '^W: ' "$lintian_out" || true)
if [ "$lintian_status" -ne 0 ]; then
    if [ "$errors" -eq 0 ]; then
        echo "package-check: lintian could not check the package (status $lintian_status)" >&2
    fi
    failed=1
fi
echo "package-check: lintian: $errors errors, $warnings warnings"

# The desktop files as the package installs them (the autostart entry under its new name).
dpkg-deb -x "$deb" "$tree"
mapfile -t desktop_files < <(find "$tree" -name '*.desktop' | sort)
if [ "${#desktop_files[@]}" -eq 0 ]; then
    echo "package-check: the package holds no desktop file" >&2
    failed=1
fi
for f in "${desktop_files[@]}"; do
    name=${f#"$tree"}
    if out=$(desktop-file-validate "$f" 2>&1); then
        echo "package-check: $name valid${out:+ (${out//$tree/})}"
    else
        echo "${out//$tree/}"
        echo "package-check: $name invalid" >&2
        failed=1
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "package-check: FAILED" >&2
    exit 1
fi
echo "package-check: passed"
