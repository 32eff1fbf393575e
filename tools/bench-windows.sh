#!/usr/bin/env bash
# bench-windows.sh [READINGS] [PAUSE_MS]
# Publication to the last key in the focused window, through the whole program, in one run: the
# Windows program under Wine (inside its own Xvfb) and the Linux program under X (bench_e2e inside
# its own Xvfb), with the same readings (READINGS per bridge, default 300, rounded down to a
# multiple of 6 as both benchmarks do; PAUSE_MS after each reading, default 0), then both side by
# side. Wine stands in for Windows: its figures are Wine's, not a Windows machine's.
#
# The Windows side: a private Wine prefix (build/windows/wine/bench-prefix), a mosquitto on a free
# loopback port with the Linux benchmark's settings, tessaro.exe with its INI in the prefix's data
# folder (the instrument's MAC, so that it subscribes the value topic at once; in the tray; Enter
# after a reading, no conversion), the floor bridge bench_e2e_windows_floor, and bench_e2e_windows,
# which owns the receiving window and publishes the readings.
#
# Needs the Windows build (preset windows, in build/windows) and the Linux build (preset ci, in
# build/ci); the script builds the targets it runs in both folders (nothing when they are up to
# date). The full output of both benchmarks is kept in build/bench-windows/.
#
# Exit status: 0 when both benchmarks ran with every reading exact; 1 otherwise; 2 on wrong
# arguments.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
win=$root/build/windows
linux=$root/build/ci
out=$root/build/bench-windows
with_wine=$root/tests/support/with-wine.sh
with_xvfb=$root/tests/support/with-xvfb.sh
mac=0011223344EF
floor_topic=velm/00112233FFEE/digimatic/value

say() { echo "bench-windows: $*" >&2; }

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false when the limit ends the wait.
wait_for() {
    local limit=$1
    shift
    local i
    for ((i = 0; i < limit * 5; i++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# The Windows side, run inside its own Xvfb (the script calls itself): prints bench_e2e_windows's
# figures.
wine_part() {
    local readings=$1 pause=$2 rc
    # Global: the trap runs after the function has returned.
    export TESSARO_WINE_PREFIX=$win/wine/bench-prefix
    work=$(mktemp -d)
    broker_pid=""
    data="$TESSARO_WINE_PREFIX/drive_c/users/Public/Documents/Velmora/tessaro"
    beside() { TESSARO_WINE_BESIDE=1 "$with_wine" "$@"; }
    cleanup() {
        "$with_wine" --remove
        [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null
        wait 2>/dev/null
        rm -rf "$work"
    }
    trap cleanup EXIT
    "$with_wine" --prepare || { say "no Wine prefix"; return 1; }

    # The broker as bench_e2e starts it (tests/integration/mqtt/BrokerProcess.cpp).
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf 'listener %s 127.0.0.1\npersistence false\nlog_dest stderr\nlog_type all\nallow_anonymous true\n' "$port" \
        >"$work/mosquitto.conf"
    mosquitto -c "$work/mosquitto.conf" 2>"$work/broker.log" &
    broker_pid=$!
    wait_for 10 grep -q "running" "$work/broker.log" || { cat "$work/broker.log" >&2; return 1; }

    # The settings of bench_e2e (bench/e2e/E2eBenchParts.cpp, WriteBenchIniP), in the tray.
    rm -rf "$data"
    mkdir -p "$data"
    printf '[General]\r\nMinimize=1\r\n\r\n[Main]\r\nedMqttServer=127.0.0.1\r\nedMqttPort=%s\r\nedToken2nd=%s\r\ncbxResAddCr=1\r\ncbxMeasConvert=0\r\ncbxResToKey=1\r\n' \
        "$port" "$mac" >"$data/tessaro.ini"

    beside "$win/bin/bench_e2e_windows_floor.exe" "$port" "$floor_topic" >"$work/floor.log" 2>&1 &
    local floor_pid=$!
    floor_up() { grep -q "^ready" "$work/floor.log" || ! kill -0 "$floor_pid" 2>/dev/null; }
    if ! wait_for 120 floor_up || ! grep -q "^ready" "$work/floor.log"; then
        say "the floor bridge did not subscribe:"
        cat "$work/floor.log" >&2
        return 1
    fi
    beside "$win/bin/tessaro.exe" >"$work/program.log" 2>&1 &
    local program_pid=$!
    subscribed() { grep -q "velm/$mac/digimatic/value (QoS" "$work/broker.log"; }
    program_up() { subscribed || ! kill -0 "$program_pid" 2>/dev/null; }
    if ! wait_for 120 program_up || ! subscribed; then
        say "tessaro.exe did not subscribe velm/$mac/digimatic/value:"
        cat "$work/program.log" >&2
        tail -20 "$work/broker.log" >&2
        return 1
    fi
    # The receiving window opens last, so it is in front (the program is in the tray).
    beside "$win/bin/bench_e2e_windows.exe" "$port" "$mac" "$readings" "$pause" --floor-topic "$floor_topic"
    rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "--- tessaro.exe" >&2
        cat "$work/program.log" >&2
        # The input path without the program, so that the run still shows what Wine takes.
        say "the run with tessaro.exe failed (exit code $rc); the floor bridge alone:"
        beside "$win/bin/bench_e2e_windows.exe" "$port" "$mac" "$readings" "$pause" --floor-topic "$floor_topic" \
            --floor-only
    fi
    return $rc
}

if [ "${1:-}" = "--wine-part" ]; then
    wine_part "$2" "$3"
    exit $?
fi

case "${1:-}" in
-h | --help)
    sed -n '2,20s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
    exit 0
    ;;
esac
readings=${1:-300}
pause=${2:-0}
if ! [[ "$readings" =~ ^[0-9]+$ && "$pause" =~ ^[0-9]+$ ]] || [ "$readings" -lt 10 ] || [ $# -gt 2 ]; then
    say "usage: bench-windows.sh [READINGS >= 10] [PAUSE_MS]"
    exit 2
fi

if [ ! -f "$win/CMakeCache.txt" ] || [ ! -f "$linux/CMakeCache.txt" ]; then
    say "configure both builds first: cmake --preset windows -B build/windows (with TESSARO_WINDOWS_SYSROOT" \
        "from tools/windows/toolchain.sh) and cmake --preset ci -B build/ci"
    exit 1
fi
TESSARO_WINDOWS_SYSROOT=${TESSARO_WINDOWS_SYSROOT:-$(sed -n 's/^TESSARO_WINDOWS_SYSROOT:[A-Z]*=//p' "$win/CMakeCache.txt")}
export TESSARO_WINDOWS_SYSROOT
nice -n 10 cmake --build "$win" -j2 --target bench_e2e_windows bench_e2e_windows_floor tessaro >/dev/null ||
    { say "the Windows build failed (cmake --build $win --target bench_e2e_windows)"; exit 1; }
nice -n 10 cmake --build "$linux" -j2 --target bench_e2e >/dev/null ||
    { say "the Linux build failed (cmake --build $linux --target bench_e2e)"; exit 1; }

mkdir -p "$out"
echo "== Windows program under Wine ($("$(command -v wine64 || echo /usr/lib/wine/wine64)" --version 2>/dev/null)), $readings readings, $pause ms pause"
# The US layout, as bench_e2e sets it: Wine takes its keyboard from the X server's.
"$with_xvfb" "$root/tests/support/with-xkb-layout.sh" us bash "${BASH_SOURCE[0]}" --wine-part "$readings" "$pause" 2>&1 |
    tee "$out/windows.txt"
rc_windows=${PIPESTATUS[0]}
echo
echo "== Linux program under X (Xvfb), $readings readings, $pause ms pause"
"$with_xvfb" "$linux/bin/bench_e2e" "$readings" 0 "$pause" 2>&1 | tee "$out/linux.txt"
rc_linux=${PIPESTATUS[0]}

# Both side by side: every bridge line of both runs, with where it ran.
echo
echo "== Side by side: publication to the last key (Enter), microseconds"
printf '%-22s %-36s %-30s %5s %8s %8s %8s %8s %5s %4s\n' system receiver bridge n median p90 p99 max wrong lost
awk -v sys="Windows (Wine)" -v rcv="Win32 edit control" -f - "$out/windows.txt" <<'AWK'
{ sub(/\r$/, "") }
/ n= *[0-9]+ +median/ {
    split($0, a, / +n= */); name = a[1]; rest = a[2]
    n = split(rest, f, / +/)
    printf "%-22s %-36s %-30s %5s %8s %8s %8s %8s %5s %4s\n", sys, rcv, name, f[1], f[3], f[6], f[9], f[12], f[15], f[17]
    if (name == "tessaro.exe") program = 1
}
END { if (!program) printf "%-22s %-36s %-30s no figures: its readings did not arrive (see above)\n", sys, rcv, "tessaro.exe" }
AWK
awk -v sys="Linux X11 (Xvfb)" -f - "$out/linux.txt" <<'AWK'
/^Publication to the last key/ { rcv = ($0 ~ /tessaro-receiver-bare/) ? "plain X window (receiver-bare)" : "Qt text field (tessaro-receiver)" }
/ n= *[0-9]+ +median/ {
    split($0, a, / +n= */); name = a[1]; rest = a[2]
    n = split(rest, f, / +/)
    printf "%-22s %-36s %-30s %5s %8s %8s %8s %8s %5s %4s\n", sys, rcv, name, f[1], f[3], f[6], f[9], f[12], f[15], f[17]
}
AWK
echo "(full output: $out/windows.txt, $out/linux.txt)"
[ "$rc_windows" -eq 0 ] && [ "$rc_linux" -eq 0 ]
