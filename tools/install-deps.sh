#!/usr/bin/env bash
# Installs everything Tessaro needs to build, run and test on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
    # tests, benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # Qt and libraries of the program
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libsimpleini-dev libicu-dev qtkeychain-qt6-dev
    # keyboard on X11
    libx11-dev libxkbcommon-dev libxkbcommon-x11-dev xkb-data libxtst-dev libxi-dev libxcb-xinput-dev
    # real peers and a desktop for the tests
    mosquitto mosquitto-clients libmosquitto-dev
    # mosquitto's plugin headers: the 3.1.1 tests build a plugin that refuses a filter
    mosquitto-dev
    # certificates for the TLS tests and the TLS rows of the latency benchmark
    openssl
    xvfb xauth x11-xkb-utils x11-utils xdotool trayer
    # the secret store of the MQTT password (QtKeychain loads libsecret) and a real Secret
    # Service for its tests
    libsecret-1-0 gnome-keyring dbus
    nodejs
    # Wayland: the virtual-keyboard protocol (client library, scanner), compositors and the
    # desktop portal for the tests (sway with XWayland, mutter, the portal frontend and the
    # Python of its test backends), Qt's Wayland platform for the receivers, wtype beside it in
    # the benchmark
    libwayland-dev wayland-protocols qt6-wayland
    sway xwayland mutter xdg-desktop-portal python3-dbus python3-gi python3-dbusmock wtype
    # XWayland admits the test's user (xhost); screenshots under sway (grim) and of the X
    # screen (import); the accessibility bus through which the sway end-to-end test reads the
    # program's status line and log
    x11-xserver-utils grim imagemagick at-spi2-core
    # the Debian package (cpack reads file types with file) and its checks
    file lintian desktop-file-utils
    # the Windows program's tests (the cross compilers and Qt for Windows come from
    # tools/windows/toolchain.sh) and its setup (makensis)
    wine wine64 nsis
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# The machine's Node.js may bring its own npm (which conflicts with Debian's npm package).
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The mosquitto package starts a system broker on 1883; tests start their own on free ports.
if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet mosquitto 2>/dev/null; then
    "${sudo_cmd[@]}" systemctl stop mosquitto || true
fi

# aedes, the strict second broker of the integration tests (npm, pinned by the lock file).
if [ -f "$root/tools/aedes/package.json" ]; then
    if [ ! -d "$root/tools/aedes/node_modules/aedes" ]; then
        echo "install-deps: installing aedes"
        if [ -f "$root/tools/aedes/package-lock.json" ]; then
            (cd "$root/tools/aedes" && npm ci --no-audit --no-fund --loglevel=error)
        else
            (cd "$root/tools/aedes" && npm install --no-audit --no-fund --loglevel=error)
        fi
    fi
fi
echo "install-deps: all present"
