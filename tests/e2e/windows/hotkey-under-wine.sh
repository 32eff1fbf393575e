#!/usr/bin/env bash
# The hotkey of the Windows program under Wine: tessaro.exe loads tessaroHook.dll from beside
# itself and installs its keyboard hook (its line on standard error), a window of another Wine
# program has the focus, and the hotkey pressed on the X server (xdotool, from outside Wine, as a
# user's keyboard) makes the program publish the request "0" on velm/<MAC>/digimatic/request/set:
# the broker's log shows the PUBLISH, a subscriber gets the "0". Another key combination asks for
# nothing.
#
#   hotkey-under-wine.sh WITH_WINE TESSARO_EXE
#
# Runs inside Xvfb (with-xvfb.sh) with TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT set. Every
# wait is for a condition, with a generous limit that only ends a hung run.
set -u
with_wine=$1 program=$2
mac=0011223344AB
request_topic="velm/$mac/digimatic/request/set"
work=$(mktemp -d)
data="$TESSARO_WINE_PREFIX/drive_c/users/Public/Documents/Velmora/tessaro"
broker_pid="" sub_pid=""
failures=0

cleanup() {
    "$with_wine" --remove
    [ -n "$sub_pid" ] && kill "$sub_pid" 2>/dev/null
    [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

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

beside() { TESSARO_WINE_BESIDE=1 "$with_wine" "$@"; }

# requests_in FILE: how many requests the subscriber has seen.
requests_in() { grep -c "^$request_topic 0\$" "$1"; }

"$with_wine" --prepare || { echo "no Wine prefix" >&2; exit 1; }

# mosquitto on a free loopback port, its log for what the clients do.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\nlog_type all\n' "$port" >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" -v >"$work/broker.log" 2>&1 &
broker_pid=$!
wait_for 10 grep -q "running" "$work/broker.log" || { cat "$work/broker.log" >&2; exit 1; }
mosquitto_sub -h 127.0.0.1 -p "$port" -t "$request_topic" -t "tessaro-e2e/mark" -v >"$work/sub.log" 2>&1 &
sub_pid=$!
wait_for 10 grep -q "Received SUBSCRIBE from" "$work/broker.log" || { cat "$work/broker.log" >&2; exit 1; }

# The settings of a user who knows the instrument and asks for readings with Ctrl+Shift+F5.
rm -rf "$data"
mkdir -p "$data"
printf '[General]\r\nMinimize=0\r\n\r\n[Main]\r\nedMqttServer=127.0.0.1\r\nedMqttPort=%s\r\nedToken2nd=%s\r\ncbxHotkeyMeas=1\r\nedHotkey=CTRL SHIFT F5\r\n' \
    "$port" "$mac" >"$data/tessaro.ini"

beside "$program" >"$work/program.log" 2>&1 &
if ! wait_for 120 grep -q "Received SUBSCRIBE from tessaro_" "$work/broker.log"; then
    fail "tessaro.exe did not subscribe"
    cat "$work/program.log" "$work/broker.log" >&2
    exit 1
fi
if ! wait_for 60 grep -q "keyboard hook installed on the key source of Windows" "$work/program.log"; then
    fail "tessaro.exe did not say it installed its keyboard hook"
    cat "$work/program.log" >&2
    exit 1
fi
grep -q "keyboard hook library not loaded\|keyboard hook not installed" "$work/program.log" &&
    fail "the hook library or the hook is missing: $(cat "$work/program.log")"

# Another Wine program's window has the focus, as where the user works. Without a window manager
# xdotool gives the focus itself (windowactivate needs one).
beside notepad >"$work/notepad.log" 2>&1 &
wait_for 60 xdotool search --name "Notepad" >/dev/null || { fail "no Notepad window"; exit 1; }
window=$(xdotool search --name "Notepad" | head -1)
xdotool windowfocus "$window" || fail "Notepad did not get the focus"

# The hotkey: one request.
xdotool key ctrl+shift+F5
wait_for 30 grep -q "Received PUBLISH from tessaro_.*'$request_topic', \.\.\. (1 bytes)" "$work/broker.log" ||
    fail "the broker got no request of the hotkey: $(grep PUBLISH "$work/broker.log")"
wait_for 30 test "$(requests_in "$work/sub.log")" -ge 1 ||
    fail "the subscriber got no request \"0\": $(cat "$work/sub.log")"

# Other keys with the same modifiers and the key without them, then the hotkey again: the program
# handles the keys in their order and publishes on one connection, so a request of the other keys
# would reach the subscriber before the second press's, which follows it at once: the count after
# the second press and a mark of the test is three then.
xdotool key ctrl+shift+F6 F5 ctrl+F5 ctrl+shift+F5
wait_for 30 test "$(requests_in "$work/sub.log")" -ge 2 ||
    fail "the second press asked for no reading: $(cat "$work/sub.log")"
mosquitto_pub -h 127.0.0.1 -p "$port" -t tessaro-e2e/mark -m end
wait_for 30 grep -q "^tessaro-e2e/mark end\$" "$work/sub.log" || fail "the mark did not come back"
[ "$(requests_in "$work/sub.log")" -eq 2 ] ||
    fail "two presses of the hotkey, but not two requests: $(cat "$work/sub.log")"

if [ "$failures" -ne 0 ]; then
    echo "--- program" >&2; cat "$work/program.log" >&2
    echo "--- subscriber" >&2; cat "$work/sub.log" >&2
    echo "--- broker" >&2; grep -i "publish\|subscribe" "$work/broker.log" >&2
    exit 1
fi
echo "tessaro.exe under Wine: keyboard hook installed, Ctrl+Shift+F5 in Notepad published the request \"0\" on $request_topic twice, other keys nothing"
