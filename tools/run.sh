#!/usr/bin/env bash
# Sets up and starts Tessaro in a demonstration on this desktop:
#   - installs what is needed (tools/install-deps.sh) and builds the program,
#   - starts a private mosquitto on a free loopback port and the gateway simulator, which
#     publishes a reading every few seconds and answers measurement requests,
#   - starts Tessaro with its own demo settings folder (the user's own settings stay untouched)
#     and a small note window that takes the keyboard focus, so that the readings appear there.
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
  --build-dir DIR       build folder (default build/default)
  --reset               forget the demo settings of earlier runs
  -h, --help            this text

The demo settings live in <build folder>/demo/config (XDG_CONFIG_HOME of the demo).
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
build_dir="$root/build/default"
reset=0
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
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
case "$every" in '' | *[!0-9]*) echo "run.sh: --every needs a number of milliseconds" >&2; exit 2 ;; esac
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
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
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
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    if [ "$build_dir" = "$root/build/default" ]; then
        (cd "$root" && cmake --preset default)
    else
        (cd "$root" && cmake --preset default -B "$build_dir")
    fi
fi
targets=(tessaro tessaroHook)
[ "$sim" = 1 ] && targets+=(tessaro-gateway-sim)
[ "$pad" = 1 ] && targets+=(tessaro-demo-pad)
cmake --build "$build_dir" --target "${targets[@]}" -j"$(nproc)"
bin="$build_dir/bin"

demo="$build_dir/demo"
[ "$reset" = 1 ] && rm -rf "$demo"
mkdir -p "$demo/config/Velmora/tessaro" "$demo/run"

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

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
    "$bin/tessaro-gateway-sim" --host "$host" --port "$port" --mac "$sim_mac" --value 10.000..12.500 \
        --every "$every" >"$demo/run/gateway-sim.log" 2>&1 &
    pids+=($!)
    if ! wait_for_line "$demo/run/gateway-sim.log" 15 "READY" "$!"; then
        echo "run.sh: the gateway simulator is not ready (see $demo/run/gateway-sim.log)" >&2
        exit 1
    fi
    echo "run.sh: gateway simulator for $sim_mac publishes a reading every $every ms"
fi

# The demo's settings: the broker and MAC of this run; everything else as the user left it in
# earlier demo runs (first run: Enter after each value, hotkey F9, window to the tray at start).
ini="$demo/config/Velmora/tessaro/tessaro.ini"
if [ ! -f "$ini" ]; then
    cat >"$ini" <<EOF
[General]
Minimize=1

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

echo "run.sh: starting Tessaro (demo settings in $demo/config)"
XDG_CONFIG_HOME="$demo/config" "$bin/tessaro" &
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
    "$bin/tessaro-demo-pad" >"$demo/run/pad.log" 2>&1 &
    pids+=($!)
fi

cat <<EOF

Tessaro runs in the notification area (tray), or as a window where the desktop has none.
Readings are typed into the window that has the keyboard focus: the note window
"Tessaro-Demo", or any window you click into.
EOF
if [ "$session" = wayland ]; then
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
