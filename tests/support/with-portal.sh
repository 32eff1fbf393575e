#!/usr/bin/env bash
# with-portal.sh [--layouts L1,L2,...] [--backend SCRIPT:BUS_NAME:INTERFACE[,INTERFACE...]]...
#                [--] COMMAND [ARGS...]
#
# Runs COMMAND inside a private GNOME-like Wayland session: mutter 43 headless as the
# compositor, the real xdg-desktop-portal frontend, and portal test backends written in Python.
# Nothing of the machine's own sessions is used or changed.
#
#   private system bus   org.freedesktop.locale1 (python3-dbusmock, tests/support/portal/
#                        locale1.py) with the layout $TESSARO_TEST_LAYOUT (default us): mutter
#                        reads its keymap from there once, at its start
#   private session bus  (dbus-run-session) mutter --headless --wayland --no-x11 with one
#                        virtual monitor, whose org.gnome.Mutter.RemoteDesktop the test backend
#                        uses; the portal frontend /usr/libexec/xdg-desktop-portal and the
#                        backends, all started by the bus on demand like on a desktop (so that
#                        one that was killed comes back at the next call), the backends routed by
#                        .portal files in XDG_DESKTOP_PORTAL_DIR with UseIn = XDG_CURRENT_DESKTOP
#
# --layouts runs a fresh session, and COMMAND in it, for each layout in turn (mutter cannot
# change its layout while it runs); the exit code is then the first failing one.
#
# The remote-desktop backend (tests/support/portal/remote_desktop_backend.py, bus name
# $TESSARO_PORTAL_BACKEND_NAME) is always there. Further backends, for other portal interfaces,
# come from --backend options or from $TESSARO_PORTAL_BACKENDS (the same entries separated by
# blanks): SCRIPT is run by /usr/bin/python3 with the arguments --name BUS_NAME and must take
# that name on the session bus; INTERFACES are the org.freedesktop.impl.portal.* interfaces it
# serves (tests/support/portal/global_shortcuts_backend.py fits).
#
# COMMAND sees WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP, the private
# XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, TESSARO_TEST_LAYOUT,
# TESSARO_PORTAL_BACKEND_NAME and TESSARO_PORTAL_LOG_DIR (logs of mutter and the backends; kept
# when TESSARO_PORTAL_KEEP_LOGS is set); DISPLAY is unset. With TESSARO_PORTAL_NESTED_DISPLAY set
# to an X display, mutter runs nested in a window there instead of headless, to be looked at.
# Every part is waited for by a condition (its name on the bus), never by a fixed pause. The exit
# code is COMMAND's; 1 when the session could not be set up.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The Python parts leave no compiled files in the source tree.
export PYTHONDONTWRITEBYTECODE=1
wait_s=${TESSARO_PORTAL_WAIT_S:-60}

fail() {
    echo "with-portal: $*" >&2
    exit 1
}

# ---- inner stage: inside the private session bus --------------------------------------------
if [ "${1:-}" = "--inner" ]; then
    shift
    mutter_pid=
    # shellcheck disable=SC2317  # run by the trap
    stop_mutter() {
        [ -n "$mutter_pid" ] || return
        kill "$mutter_pid" 2>/dev/null
        wait "$mutter_pid" 2>/dev/null
    }
    trap stop_mutter EXIT

    if [ -n "${TESSARO_PORTAL_NESTED_DISPLAY:-}" ]; then
        # To look at: mutter draws into a window of that X server (a screenshot of an Xvfb started
        # with -fbdir is a file); its keymap is then the X server's, not the one of locale1.
        DISPLAY=$TESSARO_PORTAL_NESTED_DISPLAY mutter --nested --wayland --no-x11 --wayland-display "$WAYLAND_DISPLAY" \
            >"$TESSARO_PORTAL_LOG_DIR/mutter.log" 2>&1 &
    else
        mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display "$WAYLAND_DISPLAY" \
            >"$TESSARO_PORTAL_LOG_DIR/mutter.log" 2>&1 &
    fi
    mutter_pid=$!
    if ! gdbus wait --session --timeout "$wait_s" org.gnome.Mutter.RemoteDesktop; then
        cat "$TESSARO_PORTAL_LOG_DIR/mutter.log" >&2
        fail "mutter did not come up"
    fi
    # mutter takes its D-Bus names after it listens on the Wayland socket.
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "mutter has no Wayland socket $WAYLAND_DISPLAY"

    # Start each backend and the frontend now, so that a broken set-up shows here and not in
    # the test.
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        if ! gdbus wait --session --activate "$1" --timeout "$wait_s" "$1"; then
            cat "$TESSARO_PORTAL_LOG_DIR/$1.log" >&2
            fail "no backend took $1"
        fi
        shift
    done
    shift
    gdbus wait --session --activate org.freedesktop.portal.Desktop --timeout "$wait_s" org.freedesktop.portal.Desktop ||
        fail "the portal frontend did not come up"

    "$@"
    exit $?
fi

# ---- outer stage: options, files, the private system bus, then the session bus ---------------
layouts=
extra=()
for entry in ${TESSARO_PORTAL_BACKENDS:-}; do extra+=(--backend "$entry"); done
while [ "$#" -gt 0 ]; do
    case "$1" in
    --layouts)
        [ "$#" -ge 2 ] || fail "--layouts needs a list"
        layouts=$2
        shift 2
        ;;
    --backend)
        [ "$#" -ge 2 ] || fail "--backend needs SCRIPT:BUS_NAME:INTERFACES"
        extra+=(--backend "$2")
        shift 2
        ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ "$#" -gt 0 ] ||
    fail "usage: with-portal.sh [--layouts L1,...] [--backend SCRIPT:BUS_NAME:INTERFACES]... [--] COMMAND..."

if [ -n "$layouts" ]; then
    rc=0
    for layout in ${layouts//,/ }; do
        echo "with-portal: layout $layout" >&2
        TESSARO_TEST_LAYOUT=$layout TESSARO_PORTAL_BACKENDS='' "$0" "${extra[@]}" -- "$@"
        r=$?
        [ "$rc" -eq 0 ] && rc=$r
    done
    exit "$rc"
fi

: "${TESSARO_PORTAL_BACKEND_NAME:=org.freedesktop.impl.portal.desktop.tessarotest}"
rd_interface=org.freedesktop.impl.portal.RemoteDesktop
backends=("$here/portal/remote_desktop_backend.py:$TESSARO_PORTAL_BACKEND_NAME:$rd_interface")
set -- "${extra[@]}" -- "$@"
while [ "$1" = "--backend" ]; do
    backends+=("$2")
    shift 2
done
shift
for entry in "${backends[@]}"; do
    IFS=: read -r script bus_name interfaces <<<"$entry"
    if [ ! -f "$script" ] || [ -z "$bus_name" ] || [ -z "$interfaces" ]; then
        fail "bad backend entry $entry"
    fi
done
for tool in mutter dbus-daemon dbus-run-session gdbus /usr/libexec/xdg-desktop-portal /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing"
done
layout=${TESSARO_TEST_LAYOUT:-us}
case "$layout" in *[!a-z0-9_-]*) fail "bad layout $layout" ;; esac

tmp=$(mktemp -d /tmp/tessaro-portal.XXXXXX)
system_pid=
mock_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup_outer() {
    if [ -n "$mock_pid" ]; then
        kill "$mock_pid" 2>/dev/null
        wait "$mock_pid" 2>/dev/null
    fi
    [ -n "$system_pid" ] && kill "$system_pid" 2>/dev/null
    if [ -n "${TESSARO_PORTAL_KEEP_LOGS:-}" ]; then
        echo "with-portal: logs kept in $tmp/log" >&2
    else
        rm -rf "$tmp"
    fi
}
trap cleanup_outer EXIT
mkdir -m 700 "$tmp/runtime"
mkdir "$tmp/portals" "$tmp/services" "$tmp/log" "$tmp/home"

bus_config() { # TYPE [SERVICE_DIR]
    cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <keep_umask/>
  <listen>unix:tmpdir=$tmp</listen>
  <auth>EXTERNAL</auth>
  ${2:+<servicedir>$2</servicedir>}
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}
# No service of the machine may be started on the private buses: only the portal frontend and
# the backends are known to them.
bus_config system >"$tmp/system.conf"
bus_config session "$tmp/services" >"$tmp/session.conf"
cat >"$tmp/services/org.freedesktop.portal.Desktop.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/usr/libexec/xdg-desktop-portal
EOF

export XDG_CURRENT_DESKTOP=tessarotest
bus_names=()
for entry in "${backends[@]}"; do
    IFS=: read -r script bus_name interfaces <<<"$entry"
    bus_names+=("$bus_name")
    cat >"$tmp/portals/$bus_name.portal" <<EOF
[portal]
DBusName=$bus_name
Interfaces=${interfaces//,/;};
UseIn=$XDG_CURRENT_DESKTOP
EOF
    cat >"$tmp/services/$bus_name.service" <<EOF
[D-BUS Service]
Name=$bus_name
Exec=/bin/sh -c 'exec /usr/bin/python3 "$script" --name "$bus_name" >>"$tmp/log/$bus_name.log" 2>&1'
EOF
done

# The private system bus: dbus-daemon prints its address and process once it listens.
system_out=$(dbus-daemon --config-file="$tmp/system.conf" --fork --print-address=1 --print-pid=1) ||
    fail "the private system bus did not start"
system_pid=$(sed -n 2p <<<"$system_out")
export DBUS_SYSTEM_BUS_ADDRESS
DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$system_out")

/usr/bin/python3 -m dbusmock --template "$here/portal/locale1.py" --parameters "{\"X11Layout\": \"$layout\"}" \
    >"$tmp/log/locale1.log" 2>&1 &
mock_pid=$!
gdbus wait --system --timeout "$wait_s" org.freedesktop.locale1 || fail "the locale1 mock did not come up"

# Seen by mutter, the bus-started frontend and backends, and COMMAND alike.
export TESSARO_TEST_LAYOUT=$layout
export XDG_RUNTIME_DIR=$tmp/runtime
export XDG_DESKTOP_PORTAL_DIR=$tmp/portals
export WAYLAND_DISPLAY=tessaro-wayland-0
export XDG_SESSION_TYPE=wayland
export TESSARO_PORTAL_BACKEND_NAME
export TESSARO_PORTAL_LOG_DIR=$tmp/log
# mutter's settings live in memory, not in the user's dconf database.
export GSETTINGS_BACKEND=memory
export HOME=$tmp/home
export XDG_CONFIG_HOME=$tmp/home/.config
unset DISPLAY

dbus-run-session --config-file="$tmp/session.conf" -- "$0" --inner "${bus_names[@]}" -- "$@"
