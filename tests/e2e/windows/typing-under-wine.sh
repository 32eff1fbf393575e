#!/usr/bin/env bash
# tessaro.exe under Wine types readings from a real mosquitto into the Win32 receiver of another
# process, on the X layout the test's Xvfb has (with-xkb-layout.sh): the first fresh reading
# included, with the decimal separator of the user's settings (the prefix's: a comma) and the key
# the layout's run asks for after it; a retained reading is not typed; the target window is named
# in the audit file. The German run also brings the program's own window to the front (a second
# start shows it): a reading then types nothing there. The US run types text and refuses a
# reading with a character the layout lacks, whole.
#
#   typing-under-wine.sh LAYOUT WITH_WINE TESSARO_EXE RECEIVER_EXE
#
# Runs inside Xvfb with TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT set. Every wait is for a
# condition, with a generous limit that only ends a hung run.
set -u
layout=$1 with_wine=$2 program=$3 receiver=$4
mac=0011223344CD
topic="velm/$mac/digimatic/value"
tray_pid=""
. "$(dirname "${BASH_SOURCE[0]}")/wine-e2e.sh"
# The tray host ends with the rest.
trap '[ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null; wine_e2e_cleanup' EXIT

# The text the receiver got so far, decoded ("%0D" is Enter, "%09" Tab).
received() {
    sed -n 's/^text //p' "$work/receiver.log" | tr -d '\r\n' | python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote(sys.stdin.read()))'
}
received_is() { [ "$(received)" = "$1" ]; }
shown() { printf '%s' "$1" | sed 's/\r/\\r/g; s/\t/\\t/g'; }
expect_received() {
    wait_for 30 received_is "$1" || fail "the receiver got \"$(shown "$(received)")\" instead of \"$(shown "$1")\""
}

publish() { mosquitto_pub -h 127.0.0.1 -p "$port" -t "$topic" -m "$1" "${@:2}"; }

audit_has() { grep -q -- "$1" "$audit" 2>/dev/null; }

# The receiver in front again, as a user brings it there: a click into it.
focus_receiver() {
    local id
    id=$(xdotool search --name "Tessaro Empf" | head -1)
    [ -n "$id" ] && xdotool mousemove --window "$id" 120 80 click 1
}

"$with_wine" --prepare || { echo "no Wine prefix" >&2; exit 1; }
# A tray for the program's icon, as a desktop has one (without it Wine puts a tray window of its
# own in front).
trayer --edge top --align right --widthtype pixel --width 120 --height 24 >"$work/trayer.log" 2>&1 &
tray_pid=$!
wait_for 10 bash -c 'xdotool search --class trayer >/dev/null' ||
    { echo "trayer did not start" >&2; exit 1; }
# The user's decimal separator: a comma (the prefix's locale is the machine's, English).
WINEPREFIX="$TESSARO_WINE_PREFIX" WINEDEBUG=-all "$wine64" reg add 'HKCU\Control Panel\International' /v sDecimal /d , /f \
    >/dev/null 2>&1 || { echo "the decimal separator could not be set" >&2; exit 1; }

start_broker

# What each layout's run sets: the key after a reading, conversion, text readings.
case "$layout" in
de) key_after=Enter convert=1 text=0 ;;
us) key_after=Tab convert=0 text=1 ;;
*) key_after=None convert=1 text=0 ;;
esac
rm -rf "$data"
mkdir -p "$data"
printf '[General]\r\nMinimize=1\r\n\r\n[Main]\r\nedMqttServer=127.0.0.1\r\nedMqttPort=%s\r\nedToken2nd=%s\r\ncbxAudit=1\r\ncbxMeasConvert=%s\r\ncbxMeasText=%s\r\ncbKeyAfter=%s\r\n' \
    "$port" "$mac" "$convert" "$text" "$key_after" >"$data/tessaro.ini"
audit="$data/tessaro-audit-$(date +%Y-%m-%d).csv"

# A retained reading waits on the broker: the program gets it with its subscription.
publish 99.9 -r

beside "$receiver" >"$work/receiver.log" 2>&1 &
wait_for 60 grep -q "^ready" "$work/receiver.log" || { fail "the receiver did not take the focus"; exit 1; }

beside "$program" >"$work/program.log" 2>&1 &
if ! wait_for 120 grep -q "Received SUBSCRIBE from tessaro_" "$work/broker.log"; then
    fail "tessaro.exe did not subscribe"
    cat "$work/program.log" "$work/broker.log" >&2
    exit 1
fi
# The program starts in the tray; where its start took the focus, the user clicks the receiver.
focus_receiver
wait_for 30 audit_has "übersprungen: gespeicherter Messwert" || true

case "$layout" in
de)
    publish 0.12
    publish 1,234.5
    publish -3.000
    expect_received $'0,12\r1234,5\r-3\r'
    # The program's own window in front (a second start shows it): nothing is typed there.
    beside "$program" >"$work/second.log" 2>&1
    publish 4.5
    wait_for 30 audit_has ",4.5,.*eigenes Fenster" || fail "no line of a reading skipped for the own window"
    focus_receiver
    wait_for 10 bash -c "tail -1 '$work/receiver.log' | grep -q '^ready'" || fail "the click did not bring the receiver back"
    publish 6.5
    expect_received $'0,12\r1234,5\r-3\r6,5\r'
    ;;
us)
    publish 12.5
    # The payload in the wire's code page (Windows-1252): 5ö.
    publish "$(printf '5\366')"
    publish 7
    expect_received $'12.5\t7\t'
    wait_for 30 audit_has ",5ö,.*abgewiesen" || fail "no refusal of 5ö in the audit file"
    ;;
*)
    # Digits Wine types on this layout (it has no virtual key for the keys of 2, 7, 9 and 0).
    publish 1.5
    publish 3.45
    expect_received '1,53,45'
    ;;
esac

# The retained reading was never typed; the target is named.
received | grep -q '99' && fail "the retained reading was typed"
audit_has ",getippt" || fail "no typed reading in the audit file"
audit_has "Tessaro Empf.*(TessaroReceiver)" || fail "the receiver is not named as the target in the audit file"

if [ "$failures" -ne 0 ]; then
    echo "--- program" >&2; cat "$work/program.log" >&2
    echo "--- receiver" >&2; cat "$work/receiver.log" >&2
    echo "--- audit" >&2; cat "$audit" >&2
    exit 1
fi
echo "tessaro.exe under Wine ($layout): readings typed exactly into another program's window, retained not, target named"
