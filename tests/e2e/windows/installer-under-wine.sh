#!/usr/bin/env bash
# The Windows setup under Wine, in a prefix of its own: tessaro-setup-<version>.exe /S installs
# into the user's program folder without asking, with its start-menu link, its uninstall entry
# and (/AUTOSTART) the start with Windows; the installed tessaro.exe, started without the build's
# DLL path (it must find Qt, its plugins and mingw's runtime beside itself), connects to a real
# mosquitto and types a reading of the Windows gateway simulator into the Win32 receiver of
# another process (the audit file names it as the target). While it
# runs, a second setup and the uninstaller stop with an error and change nothing. After the end
# of the session the uninstall entry's own command removes every file the setup installed, the
# link, the entry and the start, and leaves the user's INI and audit file byte for byte.
#
#   installer-under-wine.sh WITH_WINE SETUP_EXE GATEWAY_SIM_EXE VERSION RECEIVER_EXE
#
# Runs inside Xvfb (with-xvfb.sh) with TESSARO_WINE_PREFIX and TESSARO_WINDOWS_SYSROOT set.
set -u
with_wine=$1 setup=$2 sim=$3 version=$4 receiver=$5
mac=0011223344CD
uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaro'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
. "$(dirname "${BASH_SOURCE[0]}")/wine-e2e.sh"

# reg_value KEY NAME: the value's text, empty when it is missing.
reg_value() { wine_direct reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
# reg_key_exists KEY (Wine's reg says on standard output that a key is missing; its exit code counts)
reg_key_exists() { WINEPREFIX="$TESSARO_WINE_PREFIX" WINEDEBUG=-all "$wine64" reg query "$1" >/dev/null 2>&1; }
# unix_path WINDOWS_PATH
unix_path() { wine_direct winepath -u "$1"; }
# snapshot: what a setup or uninstaller run could change: every file of the installation folder
# (contents and times), the start-menu link, the uninstall entry and the start with Windows.
snapshot() {
    (cd "$install_dir" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort)
    ls -l --time-style=full-iso "$start_link" 2>&1
    wine_direct reg query "$uninst_key"
    wine_direct reg query "$run_key" /v Tessaro
}

"$with_wine" --prepare || { echo "no Wine prefix" >&2; exit 1; }
start_broker

# Installed silently, with the start with Windows.
"$with_wine" "$setup" /S /AUTOSTART >"$work/setup.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
    echo "FAILED: the setup ended with $rc: $(cat "$work/setup.log")" >&2
    exit 1
fi

location=$(reg_value "$uninst_key" InstallLocation)
[ -n "$location" ] || { echo "FAILED: no uninstall entry $uninst_key: $(wine_direct reg query "$uninst_key")" >&2; exit 1; }
install_dir=$(unix_path "$location")
local_programs=$(unix_path "$(wine_direct cmd /c echo %LOCALAPPDATA%)\\Programs\\Tessaro")
[ "$install_dir" = "$local_programs" ] ||
    fail "installed into $location ($install_dir), not the user's program folder $local_programs"
for f in tessaro.exe uninstall.exe qt.conf Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    [ -f "$install_dir/$f" ] || fail "$f is not installed in $install_dir"
done
programs=$(unix_path "$(wine_direct cmd /c echo %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs")
start_link="$programs/Tessaro.lnk"
[ -f "$start_link" ] || fail "no start-menu link $start_link: $(ls "$programs" 2>&1)"
[ "$(reg_value "$uninst_key" DisplayName)" = Tessaro ] || fail "the uninstall entry has no DisplayName Tessaro"
[ "$(reg_value "$uninst_key" DisplayVersion)" = "$version" ] || fail "the uninstall entry's version is not $version"
quiet_uninstall=$(reg_value "$uninst_key" QuietUninstallString)
[ "$quiet_uninstall" = "\"$location\\uninstall.exe\" /S" ] || fail "QuietUninstallString is \"$quiet_uninstall\""
[ "$(reg_value "$run_key" Tessaro)" = "\"$location\\tessaro.exe\"" ] ||
    fail "the start with Windows is \"$(reg_value "$run_key" Tessaro)\", not the installed tessaro.exe"

# The installed program, without the build's DLL path.
write_settings
TESSARO_WINE_BARE=1 TESSARO_WINE_BESIDE=1 "$with_wine" "$install_dir/tessaro.exe" >"$work/program.log" 2>&1 &
program_pid=$!
if ! wait_for 120 grep -q "Received SUBSCRIBE from tessaro_" "$work/broker.log"; then
    fail "the installed tessaro.exe did not subscribe"
    cat "$work/program.log" "$work/broker.log" >&2
    exit 1
fi
# The window the readings go to: another program's, in front.
beside "$receiver" >"$work/receiver.log" 2>&1 &
wait_for 60 grep -q "^ready" "$work/receiver.log" || fail "the receiver did not take the focus"
beside "$sim" --port "$port" --mac "$mac" --every 500 >"$work/sim.log" 2>&1 &
sim_pid=$!
audit="$data/tessaro-audit-$(date +%Y-%m-%d).csv"
wait_for 60 grep -q ",$mac,velm/$mac/digimatic/value,12.345,.*(TessaroReceiver),getippt" "$audit" ||
    fail "no reading typed into the receiver in $audit: $(cat "$audit" 2>&1)"
typed=$(sed -n 's/^text //p' "$work/receiver.log" | tr -d '\n')
case "$typed" in
12.345*) ;;
*) fail "the receiver got \"$typed\" (percent-encoded) instead of 12.345" ;;
esac

# While it runs, neither a second setup nor the uninstaller changes anything. The uninstaller runs
# in place (_?=), as one waits for it, so that its exit code is its own.
before=$(snapshot)
beside "$setup" /S >"$work/setup2.log" 2>&1
rc=$?
[ "$rc" -ne 0 ] || fail "a setup over the running Tessaro ended with 0"
[ "$(snapshot)" = "$before" ] || fail "a setup over the running Tessaro changed the installation:
$(diff <(echo "$before") <(snapshot))"
beside "$install_dir/uninstall.exe" /S "_?=$location" >"$work/uninstall1.log" 2>&1
rc=$?
[ "$rc" -ne 0 ] || fail "the uninstaller ended with 0 while Tessaro runs"
[ "$(snapshot)" = "$before" ] || fail "the uninstaller changed the installation while Tessaro runs:
$(diff <(echo "$before") <(snapshot))"

end_session
wait_for 30 grep -q "^edToken2nd=$mac" "$data/tessaro.ini" ||
    fail "the learned MAC is not in the INI file: $(cat "$data/tessaro.ini")"
wait_for 30 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "tessaro.exe did not end with the session"
# The simulator, a console program, outlives the session; the uninstaller's run below waits for
# every program of the prefix.
WINEPREFIX="$TESSARO_WINE_PREFIX" wineserver -k 2>/dev/null
wait "$program_pid" "$sim_pid" 2>/dev/null

# The uninstall entry's own command, as Windows runs it; its copy in the temporary folder ends
# with the prefix's Wine server, which with-wine.sh waits for.
kept=$(cd "$data" && sha256sum tessaro.ini "$(basename "$audit")")
uninstaller=$(unix_path "${location}\\uninstall.exe")
"$with_wine" "$uninstaller" /S >"$work/uninstall.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the uninstaller ended with $rc: $(cat "$work/uninstall.log")"
[ ! -e "$install_dir" ] || fail "the uninstaller left $install_dir: $(find "$install_dir")"
[ ! -e "$start_link" ] || fail "the uninstaller left the start-menu link"
reg_key_exists "$uninst_key" && fail "the uninstaller left $uninst_key"
[ -z "$(reg_value "$run_key" Tessaro)" ] || fail "the uninstaller left the start with Windows"
[ "$(cd "$data" 2>/dev/null && sha256sum tessaro.ini "$(basename "$audit")")" = "$kept" ] ||
    fail "the user's INI or audit file changed or went with the uninstaller: $(ls -la "$data" 2>&1)"

if [ "$failures" -ne 0 ]; then
    echo "--- program" >&2; cat "$work/program.log" >&2
    exit 1
fi
echo "tessaro-setup-$version.exe under Wine: installed into $location, the installed program took a reading without the build's DLLs, setup and uninstaller stopped while it ran, uninstalled with the user's files kept"
