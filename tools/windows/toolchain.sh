#!/usr/bin/env bash
# Brings what the Windows build of Tessaro needs, from Debian only: the mingw-w64 compilers, Qt
# (qtbase: Core, Gui, Widgets, Network with schannel, Test, the windows platform plugin and
# styles), googletest and xkbcommon (the keystroke planner's keymaps), each built from Debian's
# own source package, and SimpleIni (one header,
# from Debian's libsimpleini-dev). Secrets go to the Credential Manager through advapi32, which
# mingw-w64 brings. Each part is kept outside the clone in a folder keyed by its source version,
# the compiler, the toolchain file and this script's version, so that a second run costs seconds
# and a part that failed costs only itself the next time:
#
#   ${TESSARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessaro-windows}/
#       parts/<part>-<key>/     one installed part (qt, gtest, xkbcommon, simpleini)
#       <key>/qt, gtest, ...    links to the parts of one combination
#       <key>/env               TESSARO_WINDOWS_SYSROOT=... for the windows preset
#       current -> <key>
#
# A part that fails to build leaves no folder under its key. Prints the folder on its last line.
# Needs root or sudo for apt (packages, the deb-src entry).
#
#   bash tools/windows/toolchain.sh [--print-key]
set -euo pipefail
# Part of every key: raise it when a build step or its options change, so that no part is kept
# that the script would now build otherwise.
script_version=2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${TESSARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessaro-windows}
jobs=${TESSARO_WINDOWS_JOBS:-2}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
say() { printf 'windows-toolchain: %s\n' "$*" >&2; }

# Debian's source packages: a deb-src entry beside every deb entry of the machine's sources.
sources_file=/etc/apt/sources.list.d/tessaro-deb-src.sources
ensure_deb_src() {
    if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then return; fi
    say "adding deb-src entries for Debian's source packages ($sources_file)"
    local tmp
    tmp=$(mktemp)
    # Every deb stanza of the deb822 files, as deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ "$f" = "$sources_file" ] && continue
        awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/deb-src/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$f"
    done >"$tmp"
    # And the one-line format.
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$tmp.list"
    fi
    "${sudo_cmd[@]}" install -m 644 "$tmp" "$sources_file"
    if [ -s "$tmp.list" ]; then
        "${sudo_cmd[@]}" install -m 644 "$tmp.list" /etc/apt/sources.list.d/tessaro-deb-src.list
    fi
    rm -f "$tmp" "$tmp.list"
    # All lists: updating only the new file drops the binary lists.
    "${sudo_cmd[@]}" apt-get update -qq
}

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libsimpleini-dev meson bison pkg-config)
ensure_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        say "installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

src_version() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1; }

ensure_packages
ensure_deb_src
qt_version=$(src_version qt6-base)
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ "$qt_version" != "$host_qt" ]; then
    say "Debian's qt6-base source is $qt_version, the build machine's Qt tools are $host_qt: they must be the same"
    exit 1
fi
gtest_version=$(src_version googletest)
xkb_version=$(src_version libxkbcommon)
simpleini_version=$(dpkg-query -W -f='${Version}' libsimpleini-dev)
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
for v in "$qt_version" "$gtest_version" "$xkb_version" "$simpleini_version"; do
    if [ -z "$v" ]; then
        say "a source package is missing from Debian's lists (qt6-base $qt_version," \
            "googletest $gtest_version, libxkbcommon $xkb_version, libsimpleini-dev $simpleini_version)"
        exit 1
    fi
done
common="script=$script_version mingw-g++=$gcc_version toolchain=$(sha256sum "$root/cmake/WindowsToolchain.cmake" | cut -c1-16)"
part_key() { printf '%s' "$common $1" | sha256sum | cut -c1-16; }
qt_key=qt-$(part_key "qt6-base=$qt_version")
gtest_key=gtest-$(part_key "googletest=$gtest_version")
xkb_key=xkbcommon-$(part_key "libxkbcommon=$xkb_version")
simpleini_key=simpleini-$(part_key "simpleini=$simpleini_version")
key_text="$common qt6-base=$qt_version googletest=$gtest_version libxkbcommon=$xkb_version simpleini=$simpleini_version"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
if [ "${1:-}" = "--print-key" ]; then
    echo "$key_text"
    echo "$key"
    exit 0
fi
dest=$cache/$key
if [ -f "$dest/env" ]; then
    say "up to date: $key_text"
    ln -sfn "$key" "$cache/current"
    echo "$dest"
    exit 0
fi

mkdir -p "$cache/parts"
# One build at a time; what a build that was killed left behind goes first.
exec 9>"$cache/.lock"
if ! flock -n 9; then
    say "another build runs in $cache; waiting for it"
    flock 9
    if [ -f "$dest/env" ]; then
        ln -sfn "$key" "$cache/current"
        echo "$dest"
        exit 0
    fi
fi
rm -rf "$cache"/.build-*
for d in "$cache"/parts/*/; do
    [ -f "$d/.complete" ] || rm -rf "$d"
done
work=$(mktemp -d "$cache/.build-$key.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
toolchain=$root/cmake/WindowsToolchain.cmake
say "building what is missing for $dest ($key_text)"
started=$(date +%s)

fetch() { # fetch PACKAGE: unpacks Debian's source of PACKAGE into $work/src/PACKAGE
    mkdir -p "$work/src/$1.dl"
    (cd "$work/src/$1.dl" && apt-get source -qq "$1" >/dev/null 2>"$work/src/$1.log") ||
        { cat "$work/src/$1.log" >&2; return 1; }
    local dir
    dir=$(find "$work/src/$1.dl" -mindepth 1 -maxdepth 1 -type d | head -1)
    mv "$dir" "$work/src/$1"
    rm -rf "$work/src/$1.dl"
}

part() { # part KEY DESCRIPTION FUNCTION: builds one part into parts/KEY unless it is there
    local key=$1 what=$2 fn=$3 t0 out
    if [ -f "$cache/parts/$key/.complete" ]; then
        say "$what: cached"
        return
    fi
    t0=$(date +%s)
    say "$what ..."
    # Installed in place (Qt's files name their prefix); the part counts only with its mark.
    out=$cache/parts/$key
    rm -rf "$out"
    mkdir -p "$out"
    if ! "$fn" "$out"; then
        rm -rf "$out"
        say "$what: failed after $(($(date +%s) - t0)) s"
        return 1
    fi
    touch "$out/.complete"
    say "$what: built in $(($(date +%s) - t0)) s"
}

build_qt() { # build_qt PREFIX
    fetch qt6-base
    # The Windows program uses Core, Gui, Widgets, Network (schannel) and Test; the rest is off.
    # Traps of 6.4.2: the dfsg source has no wintab (tablet support off), and the windows platform
    # plugin does not build without OpenGL (kept on, dynamic OpenGL as mingw's default).
    cmake -S "$work/src/qt6-base" -B "$work/build/qt" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$1" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF >"$work/qt-configure.log" 2>&1 ||
        { tail -40 "$work/qt-configure.log" >&2; return 1; }
    cmake --build "$work/build/qt" --parallel "$jobs" >"$work/qt-build.log" 2>&1 ||
        { grep -m20 -B2 -A8 'error' "$work/qt-build.log" >&2 || tail -40 "$work/qt-build.log" >&2; return 1; }
    cmake --install "$work/build/qt" >/dev/null
    rm -rf "$work/build/qt" "$work/src/qt6-base"
}

build_gtest() { # build_gtest PREFIX
    fetch googletest
    cmake -S "$work/src/googletest" -B "$work/build/gtest" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF \
        >"$work/gtest.log" 2>&1 &&
        cmake --build "$work/build/gtest" --parallel "$jobs" >>"$work/gtest.log" 2>&1 &&
        cmake --install "$work/build/gtest" >>"$work/gtest.log" 2>&1 ||
        { tail -40 "$work/gtest.log" >&2; return 1; }
}

build_xkbcommon() { # build_xkbcommon PREFIX
    fetch libxkbcommon
    # The library alone (its tests and tools need POSIX terminals), static; keymaps are compiled
    # from the XKB data folder that XKB_CONFIG_ROOT names.
    cat >"$work/xkb-cross.ini" <<EOF
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
ar = 'x86_64-w64-mingw32-ar'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    (cd "$work/src/libxkbcommon" &&
        meson setup "$work/build/xkb" --cross-file "$work/xkb-cross.ini" --prefix "$1" --libdir lib \
            --buildtype release -Ddefault_library=static -Denable-x11=false -Denable-wayland=false \
            -Denable-docs=false -Denable-tools=false -Denable-xkbregistry=false) >"$work/xkb.log" 2>&1 &&
        ninja -C "$work/build/xkb" -j "$jobs" libxkbcommon.a >>"$work/xkb.log" 2>&1 &&
        meson install -C "$work/build/xkb" --no-rebuild >>"$work/xkb.log" 2>&1 ||
        { tail -40 "$work/xkb.log" >&2; return 1; }
}

install_simpleini() { # install_simpleini PREFIX
    # One header, the same for every system: Debian's package of it.
    install -D -m 644 /usr/include/SimpleIni.h "$1/include/SimpleIni.h"
}

part "$simpleini_key" "SimpleIni $simpleini_version" install_simpleini
part "$gtest_key" "googletest $gtest_version" build_gtest
part "$xkb_key" "xkbcommon $xkb_version" build_xkbcommon
part "$qt_key" "qtbase $qt_version (about 1,200 steps, half an hour on two cores)" build_qt

# The combination: links to its parts; complete only with its env file, written last, and the
# move makes it appear whole.
stage=$work/stage
mkdir -p "$stage"
ln -s "../parts/$qt_key" "$stage/qt"
ln -s "../parts/$gtest_key" "$stage/gtest"
ln -s "../parts/$xkb_key" "$stage/xkbcommon"
ln -s "../parts/$simpleini_key" "$stage/simpleini"
printf '%s\n' "$key_text" >"$stage/versions"
printf 'TESSARO_WINDOWS_SYSROOT=%s\n' "$dest" >"$stage/env"
rm -rf "$dest"
mv "$stage" "$dest"
ln -sfn "$key" "$cache/current"
say "done in $(($(date +%s) - started)) s: $dest"
echo "$dest"
