# shellcheck shell=bash
# What the end-to-end scripts under Wine share (sourced by program-under-wine.sh and
# installer-under-wine.sh): a work folder, the count of failures, waits for conditions, a private
# mosquitto on a free loopback port, the program's data folder in the prefix and the settings a
# user leaves there. The caller sets with_wine (tests/support/with-wine.sh) and runs inside Xvfb
# with TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT set. Every wait is for a condition, with
# a generous limit that only ends a hung run.

work=$(mktemp -d)
data="$TESSARO_WINE_PREFIX/drive_c/users/Public/Documents/Velmora/tessaro"
broker_pid=""
failures=0
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

wine_e2e_cleanup() {
    "$with_wine" --remove
    [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap wine_e2e_cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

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

# A program beside others of the prefix (it neither owns nor waits for the Wine server).
beside() { TESSARO_WINE_BESIDE=1 "$with_wine" "$@"; }

# wine_direct COMMAND...: one of Wine's own programs (reg, winepath, wineboot) in the prefix.
wine_direct() { WINEPREFIX="$TESSARO_WINE_PREFIX" WINEDEBUG=-all "$wine64" "$@" 2>/dev/null | tr -d '\r'; }

# start_broker: mosquitto on a free loopback port ($port), its log in $work/broker.log.
start_broker() {
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf 'listener %s 127.0.0.1\nallow_anonymous true\nlog_type all\n' "$port" >"$work/mosquitto.conf"
    mosquitto -c "$work/mosquitto.conf" -v >"$work/broker.log" 2>&1 &
    broker_pid=$!
    wait_for 10 grep -q "running" "$work/broker.log" || { cat "$work/broker.log" >&2; exit 1; }
}

# write_settings: the settings as a user leaves them in the data folder: the broker, no MAC yet,
# the audit file and requests on.
write_settings() {
    rm -rf "$data"
    mkdir -p "$data"
    printf '[General]\r\nMinimize=0\r\n\r\n[Main]\r\nedMqttServer=127.0.0.1\r\nedMqttPort=%s\r\nedToken2nd=\r\ncbxAudit=1\r\ncbxHotkeyMeas=1\r\n' \
        "$port" >"$data/tessaro.ini"
}

# end_session: the end of the Windows session; the program writes its settings and ends.
# (No pipe: a program that wineboot starts would hold it open.)
end_session() {
    WINEPREFIX="$TESSARO_WINE_PREFIX" WINEDEBUG=-all "$wine64" wineboot --end-session >/dev/null 2>&1
}
