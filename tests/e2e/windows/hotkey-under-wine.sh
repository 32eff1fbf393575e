#!/usr/bin/env bash
# The hotkey of the Windows program under Wine: tessaro.exe loads tessaroHook.dll from beside
# itself and installs its keyboard hook (its line on standard error), the Win32 receiver of
# another process has the focus, and the hotkey pressed on the X server (xdotool, from outside
# Wine, as a user's keyboard) makes the program publish the request "0" on
# velm/<MAC>/digimatic/request/set: the broker's log shows the PUBLISH, a subscriber gets the "0".
# Other keys ask for nothing. Then, with a hotkey that the readings' text contains (the key 7),
# the program's own typing of a reading asks for nothing, the user's 7 does.
#
#   hotkey-under-wine.sh WITH_WINE TESSARO_EXE RECEIVER_EXE
#
# Runs inside Xvfb (with-xvfb.sh) with TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT set. Every
# wait is for a condition, with a generous limit that only ends a hung run.
set -u
with_wine=$1 program=$2 receiver=$3
mac=0011223344AB
request_topic="velm/$mac/digimatic/request/set"
sub_pid=""
. "$(dirname "${BASH_SOURCE[0]}")/wine-e2e.sh"
# The subscriber ends with the rest.
trap '[ -n "$sub_pid" ] && kill "$sub_pid" 2>/dev/null; wine_e2e_cleanup' EXIT

# subscriptions: how many times a tessaro.exe subscribed so far.
subscriptions() { grep -c "Received SUBSCRIBE from tessaro_" "$work/broker.log"; }
subscriptions_above() { [ "$(subscriptions)" -gt "$1" ]; }

# requests: how many requests "0" the subscriber has seen.
requests() { grep -c "^$request_topic 0\$" "$work/sub.log"; }
requests_at_least() { [ "$(requests)" -ge "$1" ]; }

# mark NAME: a message of the test's own through the broker, back at the subscriber.
mark() {
    mosquitto_pub -h 127.0.0.1 -p "$port" -t tessaro-e2e/mark -m "$1"
    wait_for 30 grep -q "^tessaro-e2e/mark $1\$" "$work/sub.log" || fail "the mark $1 did not come back"
}

# start HOTKEY NAME: tessaro.exe with the hotkey HOTKEY (the options' text), connected and with its
# keyboard hook installed (its output in NAME.log), and a receiver titled NAME in front, as where
# the user works.
start() {
    rm -rf "$data"
    mkdir -p "$data"
    printf '[General]\r\nMinimize=1\r\n\r\n[Main]\r\nedMqttServer=127.0.0.1\r\nedMqttPort=%s\r\nedToken2nd=%s\r\ncbxAudit=1\r\ncbxHotkeyMeas=1\r\nedHotkey=%s\r\ncbKeyAfter=None\r\n' \
        "$port" "$mac" "$1" >"$data/tessaro.ini"
    local subscribed
    subscribed=$(subscriptions)
    beside "$program" >"$work/$2.log" 2>&1 &
    program_pid=$!
    if ! wait_for 120 subscriptions_above "$subscribed"; then
        fail "tessaro.exe did not subscribe"
        cat "$work/$2.log" "$work/broker.log" >&2
        exit 1
    fi
    if ! wait_for 60 grep -q "keyboard hook installed on the key source of Windows" "$work/$2.log"; then
        fail "tessaro.exe did not say it installed its keyboard hook"
        cat "$work/$2.log" >&2
        exit 1
    fi
    grep -q "keyboard hook library not loaded\|keyboard hook not installed" "$work/$2.log" &&
        fail "the hook library or the hook is missing: $(cat "$work/$2.log")"
    beside "$receiver" --title "$2" >"$work/$2-receiver.log" 2>&1 &
    wait_for 60 grep -q "^ready" "$work/$2-receiver.log" || { fail "the receiver did not take the focus"; exit 1; }
    # Without a window manager xdotool gives the X focus itself, which Wine takes for the
    # foreground (windowactivate needs a window manager).
    local id
    id=$(xdotool search --name "^$2\$" | head -1)
    [ -n "$id" ] && xdotool windowfocus --sync "$id" || fail "the receiver did not get the focus"
}

# stop: the end of the Windows session ends the program and the receiver.
stop() {
    end_session
    wait_for 60 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "tessaro.exe did not end with the session"
}

"$with_wine" --prepare || { echo "no Wine prefix" >&2; exit 1; }

# mosquitto on a free loopback port, its log for what the clients do; a subscriber of the
# requests and of the test's marks.
start_broker
mosquitto_sub -h 127.0.0.1 -p "$port" -t "$request_topic" -t "tessaro-e2e/mark" -v >"$work/sub.log" 2>&1 &
sub_pid=$!
wait_for 10 grep -q "Received SUBSCRIBE from" "$work/broker.log" || { cat "$work/broker.log" >&2; exit 1; }

# --- The user's hotkey Ctrl+Shift+F5 in another program's window: one request each press.
start "CTRL SHIFT F5" hotkey
xdotool key ctrl+shift+F5
wait_for 30 grep -q "Received PUBLISH from tessaro_.*'$request_topic', \.\.\. (1 bytes)" "$work/broker.log" ||
    fail "the broker got no request of the hotkey: $(grep PUBLISH "$work/broker.log")"
wait_for 30 requests_at_least 1 || fail "the subscriber got no request \"0\": $(cat "$work/sub.log")"
# Other keys with the same modifiers and the key without them, then the hotkey again: the program
# handles the keys in their order and publishes on one connection, so a request of the other keys
# would reach the subscriber before the second press's, which follows it at once: the count after
# the second press and a mark of the test is three then.
xdotool key ctrl+shift+F6 F5 ctrl+F5 ctrl+shift+F5
wait_for 30 requests_at_least 2 || fail "the second press asked for no reading: $(cat "$work/sub.log")"
mark hotkey
[ "$(requests)" -eq 2 ] || fail "two presses of the hotkey, but not two requests: $(cat "$work/sub.log")"
stop

# --- The hotkey 7, and a reading whose text has a 7: the program types it (its keys carry its
# mark), which asks for nothing; the user's 7 afterwards does.
start "7" own-typing
mosquitto_pub -h 127.0.0.1 -p "$port" -t "velm/$mac/digimatic/value" -m 7.7
# The audit file says when the program has typed it: its keys went through the system's input,
# where the program's own keyboard hook sees every injected key whichever window gets it.
audit="$data/tessaro-audit-$(date +%Y-%m-%d).csv"
wait_for 30 grep -q ",7\.7,7\.7,.*,getippt," "$audit" || fail "the reading 7.7 was not typed: $(cat "$audit")"
xdotool key 7
wait_for 30 requests_at_least 3 || fail "the user's 7 asked for no reading: $(cat "$work/sub.log")"
mark own
[ "$(requests)" -eq 3 ] || fail "the program's own typing of 7.7 asked for a reading: $(cat "$work/sub.log")"
stop

if [ "$failures" -ne 0 ]; then
    for f in hotkey.log own-typing.log own-typing-receiver.log; do
        echo "--- $f" >&2; cat "$work/$f" >&2
    done
    echo "--- audit" >&2; cat "$data"/tessaro-audit-*.csv >&2
    echo "--- subscriber" >&2; cat "$work/sub.log" >&2
    echo "--- broker" >&2; grep -i "publish\|subscribe" "$work/broker.log" >&2
    exit 1
fi
echo "tessaro.exe under Wine: keyboard hook installed; Ctrl+Shift+F5 in another program's window published the request \"0\" on $request_topic at each press, other keys nothing; its own typing of 7.7 did not trigger the hotkey 7, the user's 7 did"
