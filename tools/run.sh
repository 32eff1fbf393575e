#!/usr/bin/env bash
# Sets up and starts Tessaro in a demonstration on this desktop:
#   - installs what is needed (tools/install-deps.sh) and builds the program,
#   - starts a private mosquitto on a free loopback port and the gateway simulator, which
#     publishes a reading every few seconds and answers measurement requests,
#   - starts Tessaro with its own demo settings folder (the user's own settings stay untouched)
#     and a small note window that takes the keyboard focus, so that the readings appear there.
# With --windows the same with the Windows build under Wine: the program, the simulator and the
# note window are the .exe files of the preset windows, in a Wine prefix of the demo's own (its
# data folder holds the demo settings), on the desktop's X display or, without one, on a private
# Xvfb.
# Everything the script started ends when Tessaro ends ("Beenden" in the tray menu) or on Ctrl+C.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

usage() {
    cat <<EOF
usage: bash tools/run.sh [options]

  --broker HOST[:PORT]  use this MQTT broker instead of starting a private mosquitto
                        (port 1883 when none is given)
  --mac MAC             the instrument's MAC address (default AB:CD:EF:01:02:03; with an
                        empty text Tessaro learns it from the first reading it sees)
  --no-sim              start no gateway simulator (a real gateway publishes the readings)
  --every MS            the simulator publishes a reading every MS milliseconds (default 3000)
  --no-pad              open no note window; the readings go to whichever window has the focus
  --no-install          skip the package installation
  --build-dir DIR       build folder (default build/default, with --windows build/windows)
  --reset               forget the demo settings of earlier runs
  --windows             the Windows build under Wine (tools/windows/toolchain.sh first; a
                        private Xvfb where no X display is set)
  --screenshot FILE     a picture of the whole screen once three readings were typed (or after
                        60 s), for a demo on a display nobody looks at; the demo goes on
  -h, --help            this text

The demo settings live in <build folder>/demo/config (XDG_CONFIG_HOME of the demo); with
--windows in the data folder of the demo's Wine prefix,
<build folder>/demo/prefix/drive_c/users/Public/Documents/Velmora/tessaro.
The measurement hotkey of the demo is F9: press it in any window and the simulator's answer
is typed there.
EOF
}

broker=""
mac="AB:CD:EF:01:02:03"
sim=1
every=3000
pad=1
install=1
build_dir=""
reset=0
windows=0
screenshot=""
while [ $# -gt 0 ]; do
    case "$1" in
    --broker) broker=${2:?--broker needs HOST[:PORT]}; shift 2 ;;
    --mac) mac=${2-}; [ $# -ge 2 ] || { echo "run.sh: --mac needs a MAC address" >&2; exit 2; }; shift 2 ;;
    --no-sim) sim=0; shift ;;
    --every) every=${2:?--every needs milliseconds}; shift 2 ;;
    --no-pad) pad=0; shift ;;
    --no-install) install=0; shift ;;
    --build-dir) build_dir=$(realpath -m "${2:?--build-dir needs a folder}"); shift 2 ;;
    --reset) reset=1; shift ;;
    --windows) windows=1; shift ;;
    --screenshot) screenshot=$(realpath -m "${2:?--screenshot needs a file}"); shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
case "$every" in '' | *[!0-9]*) echo "run.sh: --every needs a number of milliseconds" >&2; exit 2 ;; esac
preset=default
[ "$windows" = 1 ] && preset=windows
[ -n "$build_dir" ] || build_dir="$root/build/$preset"
case "$mac" in */* | *+* | *'#'*) echo "run.sh: a MAC address holds no /, + or #" >&2; exit 2 ;; esac

# Tessaro types into the windows of a desktop session, X11 or Wayland; without one there is
# nothing to show. On Wayland it chooses its way to type by itself (the compositor's virtual
# keyboard where there is one, as on sway), so the demo needs no XWayland there: nothing here
# forces X11 on a Wayland session.
no_display() {
    cat >&2 <<EOF
run.sh: $1
Tessaro types measurement values into the windows of a desktop session (X11 or Wayland), so
the demo needs one. Start this command from a terminal on your desktop session, or run the
tests instead, which bring their own virtual display: bash tools/test.sh
EOF
    exit 1
}
wayland_socket() { # the socket that WAYLAND_DISPLAY names (a name in XDG_RUNTIME_DIR, or a path)
    case "$WAYLAND_DISPLAY" in
    /*) echo "$WAYLAND_DISPLAY" ;;
    *) echo "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ;;
    esac
}
if [ "$windows" = 1 ]; then
    # Wine's windows go to an X display: the desktop's (XWayland's on Wayland), else a private Xvfb.
    session=wine
elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
    session=wayland
    [ -S "$(wayland_socket)" ] ||
        no_display "the Wayland display \"$WAYLAND_DISPLAY\" cannot be reached (no socket $(wayland_socket))."
elif [ -n "${DISPLAY:-}" ]; then
    session=x11
else
    no_display "no display: the DISPLAY variable is not set, nor WAYLAND_DISPLAY."
fi

if [ "$install" = 1 ]; then
    bash "$here/install-deps.sh"
fi

if [ "$session" = x11 ] && ! xdpyinfo >/dev/null 2>&1; then
    no_display "the display \"$DISPLAY\" cannot be opened."
fi

# Build the program, its keyboard-hook library, the simulator and the note window.
exe=""
if [ "$windows" = 1 ]; then
    # Qt and the libraries for Windows: built once (about 35 minutes), then taken from the cache.
    TESSARO_WINDOWS_SYSROOT=$(bash "$here/windows/toolchain.sh" | tail -1)
    export TESSARO_WINDOWS_SYSROOT
    exe=.exe
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    if [ "$build_dir" = "$root/build/$preset" ]; then
        (cd "$root" && cmake --preset "$preset")
    else
        (cd "$root" && cmake --preset "$preset" -B "$build_dir")
    fi
fi
targets=(tessaro)
# The keyboard-hook library, where the build has one for this system.
if cmake --build "$build_dir" --target help | grep -q '^tessaroHook:'; then targets+=(tessaroHook); fi
[ "$sim" = 1 ] && targets+=(tessaro-gateway-sim)
[ "$pad" = 1 ] && targets+=(tessaro-demo-pad)
cmake --build "$build_dir" --target "${targets[@]}" -j"$(nproc)"
bin="$build_dir/bin"

demo="$build_dir/demo"
[ "$reset" = 1 ] && rm -rf "$demo"
mkdir -p "$demo/config/Velmora/tessaro" "$demo/run"

pids=()
xvfb_pid=""
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # Wine's programs, which outlive their launchers, end with the prefix's server.
    if [ "$windows" = 1 ] && [ -d "$demo/prefix" ]; then WINEPREFIX="$demo/prefix" wineserver -k 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$session" = wine ] && { [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; }; then
    for n in $(seq 90 189); do
        if [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; then continue; fi
        Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >"$demo/run/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do
            xdpyinfo -display ":$n" >/dev/null 2>&1 && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        if xdpyinfo -display ":$n" >/dev/null 2>&1; then
            export DISPLAY=":$n"
            break
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    [ -n "$xvfb_pid" ] || no_display "no display, and no private Xvfb could start (see $demo/run/xvfb.log)."
    echo "run.sh: no X display: Wine's windows go to a private Xvfb on $DISPLAY" \
        "(look at it with: import -display $DISPLAY -window root screen.png)"
fi

# launch PROGRAM [ARGS...]: a program of the build; under Wine in the demo's prefix, beside the
# others (tests/support/with-wine.sh).
launch() {
    if [ "$windows" = 1 ]; then
        TESSARO_WINE_PREFIX="$demo/prefix" TESSARO_WINE_BESIDE=1 bash "$root/tests/support/with-wine.sh" "$@"
    else
        "$@"
    fi
}
if [ "$windows" = 1 ]; then
    # The prefix, made by the first program under Wine (a first run takes half a minute). Its Wine
    # server starts afresh: Wine's desktop keeps the display of the program that started it.
    echo "run.sh: Wine prefix of the demo in $demo/prefix"
    if [ -d "$demo/prefix" ]; then WINEPREFIX="$demo/prefix" wineserver -k 2>/dev/null || true; fi
    launch cmd /c exit 0 >/dev/null 2>&1 ||
        { echo "run.sh: no Wine prefix in $demo/prefix (see $demo/prefix.log)" >&2; exit 1; }
fi

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Waits up to $2 seconds for a line containing $3 in the file $1 while the process $4 lives.
wait_for_line() {
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        if grep -q -- "$3" "$1" 2>/dev/null; then return 0; fi
        if ! kill -0 "$4" 2>/dev/null; then return 1; fi
        sleep 0.05
    done
    return 1
}

if [ -n "$broker" ]; then
    host=${broker%%:*}
    port=1883
    [[ "$broker" == *:* ]] && port=${broker##*:}
    case "$port" in '' | *[!0-9]*) echo "run.sh: the broker's port must be a number: $broker" >&2; exit 2 ;; esac
    echo "run.sh: using the broker $host:$port"
else
    host=127.0.0.1
    mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
    port=""
    for candidate in $(seq 18830 18930); do
        port_in_use "$candidate" && continue
        # stderr, unlike stdout, reaches the log file unbuffered
        printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest stderr\n' "$candidate" \
            >"$demo/run/mosquitto.conf"
        "$mosquitto" -c "$demo/run/mosquitto.conf" >"$demo/run/mosquitto.log" 2>&1 &
        broker_pid=$!
        if wait_for_line "$demo/run/mosquitto.log" 5 " running" "$broker_pid"; then
            pids+=("$broker_pid")
            port=$candidate
            break
        fi
        # taken meanwhile, or no start: this one goes, the next port is tried
        kill "$broker_pid" 2>/dev/null || true
        wait "$broker_pid" 2>/dev/null || true
    done
    if [ -z "$port" ]; then
        echo "run.sh: mosquitto did not start (see $demo/run/mosquitto.log)" >&2
        exit 1
    fi
    echo "run.sh: mosquitto listens on 127.0.0.1:$port"
fi

if [ "$sim" = 1 ]; then
    sim_mac=${mac:-AB:CD:EF:01:02:03}
    launch "$bin/tessaro-gateway-sim$exe" --host "$host" --port "$port" --mac "$sim_mac" --value 10.000..12.500 \
        --every "$every" >"$demo/run/gateway-sim.log" 2>&1 &
    pids+=($!)
    if ! wait_for_line "$demo/run/gateway-sim.log" $((windows ? 60 : 15)) "READY" "$!"; then
        echo "run.sh: the gateway simulator is not ready (see $demo/run/gateway-sim.log)" >&2
        exit 1
    fi
    echo "run.sh: gateway simulator for $sim_mac publishes a reading every $every ms"
fi

# The demo's settings: the broker and MAC of this run; everything else as the user left it in
# earlier demo runs (first run: Enter after each value, hotkey F9, window to the tray at start;
# under Wine, which shows no tray on a display without one, the window stays).
if [ "$windows" = 1 ]; then
    # The Windows program keeps its settings in the data folder of the prefix.
    settings="$demo/prefix/drive_c/users/Public/Documents/Velmora/tessaro"
    minimize=0
else
    settings="$demo/config/Velmora/tessaro"
    minimize=1
fi
mkdir -p "$settings"
ini="$settings/tessaro.ini"
if [ ! -f "$ini" ]; then
    cat >"$ini" <<EOF
[General]
Minimize=$minimize

[Main]
cbxResToKey=1
cbxResAddCr=1
cbxHotkeyMeas=1
cbxMeasConvert=0
edHotkey=F9
EOF
fi
ini_set() { # section key value: replaces or adds the key (names compared without regard to case)
    local tmp="$ini.tmp"
    awk -v sec="$1" -v key="$2" -v val="$3" '
        function flush() { if (insec && !done) { print key "=" val; done = 1 } }
        /^[ \t]*\[/ {
            flush()
            name = $0; gsub(/^[ \t]*\[|\][ \t\r]*$/, "", name)
            insec = (tolower(name) == tolower(sec)); print; next
        }
        insec && !done {
            k = $0; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
            if (index($0, "=") && tolower(k) == tolower(key)) { print key "=" val; done = 1; next }
        }
        { print }
        END { if (!done) { if (!insec) print "[" sec "]"; print key "=" val } }' "$ini" >"$tmp"
    mv "$tmp" "$ini"
}
ini_set Main edMqttServer "$host"
ini_set Main edMqttPort "$port"
ini_set Main edToken2nd "$mac"
# Windows' line ends, as the Windows program writes the file.
if [ "$windows" = 1 ]; then sed -i 's/\r*$/\r/' "$ini"; fi

# The readings typed so far today, by the audit file.
audit="$settings/tessaro-audit-$(date +%Y-%m-%d).csv"
typed_count() {
    local n
    n=$(grep -c ',getippt,' "$audit" 2>/dev/null)
    echo "${n:-0}"
}
typed_before=$(typed_count)

echo "run.sh: starting Tessaro (demo settings in $settings)"
if [ "$windows" = 1 ]; then
    # Wine 8's DirectWrite draws no text in edits: Qt's FreeType engine draws it.
    QT_QPA_PLATFORM=windows:fontengine=freetype launch "$bin/tessaro.exe" &
else
    XDG_CONFIG_HOME="$demo/config" "$bin/tessaro" &
fi
tessaro_pid=$!
pids+=("$tessaro_pid")

if [ "$pad" = 1 ]; then
    # The note window comes once Tessaro's window has settled: on Wayland, Qt 6.4 lets a window
    # that loses the focus in its first moments go on believing that it has it (measured on
    # sway 1.7), and Tessaro then refuses every reading as one typed into its own window. Its
    # connection to the private broker comes well after its window; a broker of the user's
    # cannot be watched, so there a pause stands in for it.
    if [ -z "$broker" ]; then
        wait_for_line "$demo/run/mosquitto.log" 20 " as tessaro_" "$tessaro_pid" || true
    elif [ "$session" = wayland ]; then
        sleep 2
    fi
    if [ "$windows" = 1 ]; then
        QT_QPA_PLATFORM=windows:fontengine=freetype launch "$bin/tessaro-demo-pad.exe" >"$demo/run/pad.log" 2>&1 &
    else
        "$bin/tessaro-demo-pad" >"$demo/run/pad.log" 2>&1 &
    fi
    pids+=($!)
fi

if [ -n "$screenshot" ]; then
    # Once three readings of this run were typed (the audit file says so), or after 60 s.
    (
        for ((i = 0; i < 600; i++)); do
            [ "$(typed_count)" -ge $((typed_before + 3)) ] && break
            sleep 0.1
        done
        sleep 0.5
        import -window root "$screenshot" && echo "run.sh: screenshot in $screenshot"
    ) &
    pids+=($!)
fi

cat <<EOF

Tessaro runs in the notification area (tray), or as a window where the desktop has none.
Readings are typed into the window that has the keyboard focus: the note window
"Tessaro-Demo", or any window you click into.
EOF
if [ "$session" = wine ]; then
    cat <<EOF
Under Wine Tessaro shows its window beside the note window on the display $DISPLAY. F9 asks for
a reading where the Windows build has its keyboard hook (tessaroHook.dll); else ask with
    TESSARO_WINE_PREFIX=$demo/prefix TESSARO_WINE_BESIDE=1 \\
        bash tests/support/with-wine.sh $bin/tessaro.exe --request-reading
EOF
elif [ "$session" = wayland ]; then
    cat <<EOF
On Wayland F9 asks for a reading where the desktop grants Tessaro the hotkey (its options page
shows whether it did). Elsewhere, as on sway, bind a key of your desktop to
    $bin/tessaro --request-reading
(README.md, "Asking for a reading from anywhere"). The simulator's readings come all the same.
EOF
else
    echo "Press F9 in a window to ask the simulator for a reading at once."
fi
cat <<EOF
End the demo with "Beenden" in Tessaro's tray menu, or with Ctrl+C here.
EOF
set +e
wait "$tessaro_pid"
rc=$?
set -e
echo "run.sh: Tessaro ended (exit code $rc)"
exit "$rc"
