#!/usr/bin/env bash
# The Windows program under Wine with a real mosquitto and the Windows gateway simulator:
# tessaro.exe connects and subscribes, learns the instrument's MAC from the first reading, writes
# every reading into the audit file of its data folder (the documents shared by all users), a
# second start hands over to the first (exit code 0, its message), `tessaro.exe --request-reading`
# reaches the gateway, and the end of the Windows session ends the program with its INI file
# written (the learned MAC in it).
#
#   program-under-wine.sh WITH_WINE TESSARO_EXE GATEWAY_SIM_EXE
#
# Runs inside Xvfb (with-xvfb.sh) with TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT set. Every
# wait is for a condition, with a generous limit that only ends a hung run.
set -u
with_wine=$1 program=$2 sim=$3
mac=0011223344AB
. "$(dirname "${BASH_SOURCE[0]}")/wine-e2e.sh"

"$with_wine" --prepare || { echo "no Wine prefix" >&2; exit 1; }
start_broker
write_settings

beside "$program" >"$work/program.log" 2>&1 &
if ! wait_for 120 grep -q "Received SUBSCRIBE from tessaro_" "$work/broker.log"; then
    fail "tessaro.exe did not subscribe"
    cat "$work/program.log" "$work/broker.log" >&2
    exit 1
fi

beside "$sim" --port "$port" --mac "$mac" --every 500 >"$work/sim.log" 2>&1 &
audit="$data/tessaro-audit-$(date +%Y-%m-%d).csv"
# A reading in the audit file with the MAC it came with: the program learned it and took it.
wait_for 60 grep -q ",$mac,velm/$mac/digimatic/value,12.345," "$audit" ||
    fail "no reading with the MAC in $audit: $(cat "$audit" 2>&1)"

beside "$program" >"$work/second.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc instead of 0"
grep -q "in dieser Sitzung bereits; sein Fenster wird gezeigt" "$work/second.log" ||
    fail "the second start did not say it handed over: $(cat "$work/second.log")"

beside "$program" --request-reading >"$work/request.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "--request-reading ended with $rc instead of 0: $(cat "$work/request.log")"
wait_for 30 grep -q "(request" "$work/sim.log" || fail "the gateway simulator got no request: $(cat "$work/sim.log")"
wait_for 30 grep -q ",velm/$mac/digimatic/request/set,.*,angefordert," "$audit" ||
    fail "no request in the audit file"

# The end of the session: the program writes its settings and ends.
end_session
wait_for 30 grep -q "^edToken2nd=$mac" "$data/tessaro.ini" ||
    fail "the learned MAC is not in the INI file: $(cat "$data/tessaro.ini")"

if [ "$failures" -ne 0 ]; then
    echo "--- program" >&2; cat "$work/program.log" >&2
    echo "--- audit" >&2; cat "$audit" >&2
    exit 1
fi
echo "tessaro.exe under Wine: subscribed, learned $mac, audit file and INI in $data, second start handed over, request answered"
