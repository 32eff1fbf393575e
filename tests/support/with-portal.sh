#!/usr/bin/env bash
# with-portal.sh [--backend SCRIPT:BUS_NAME:INTERFACE[,INTERFACE...]]... [--] COMMAND [ARGS...]
#
# Runs COMMAND inside a private GNOME-like Wayland session: mutter 43 headless as the
# compositor, the real xdg-desktop-portal frontend, and portal test backends written in Python.
# Nothing of the machine's own sessions is used or changed.
#
#   private system bus   org.freedesktop.locale1 (python3-dbusmock, tests/support/portal/
#                        locale1.py) with the layout $TESSARO_TEST_LAYOUT (default us): mutter
#                        takes its keymap from there
#   private session bus  (dbus-run-session) mutter --headless --wayland --no-x11 with one
#                        virtual monitor, whose org.gnome.Mutter.RemoteDesktop the test backend
#                        uses; the portal frontend /usr/libexec/xdg-desktop-portal, started by
#                        the bus on demand like on a desktop (so it comes back after it was
#                        killed); the backends, routed by .portal files in XDG_DESKTOP_PORTAL_DIR
#                        with UseIn equal to XDG_CURRENT_DESKTOP
#
# The remote-desktop backend (tests/support/portal/remote_desktop_backend.py, bus name
# $TESSARO_PORTAL_BACKEND_NAME) is always there. Further backends, for other portal interfaces,
# come from --backend options or from $TESSARO_PORTAL_BACKENDS (the same entries separated by
# blanks): SCRIPT is run by /usr/bin/python3 with BUS_NAME as its argument and must take that
# name on the session bus; INTERFACES are the org.freedesktop.impl.portal.* interfaces it serves.
#
# COMMAND sees WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP, the private
# XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, TESSARO_PORTAL_BACKEND_NAME
# and TESSARO_PORTAL_LOG_DIR (logs of mutter and the backends); DISPLAY is unset. Every part is
# waited for by a condition (its name on the bus, its Wayland socket), never by a fixed pause.
# The exit code is COMMAND's; 1 when the session could not be set up.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wait_s=${TESSARO_PORTAL_WAIT_S:-60}

fail() {
    echo "with-portal: $*" >&2
    exit 1
}

# ---- inner stage: inside the private session bus --------------------------------------------
if [ "${1:-}" = "--inner" ]; then
    shift
    pids=()
    cleanup() {
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
        for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    }
    trap cleanup EXIT

    mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display "$WAYLAND_DISPLAY" \
        >"$TESSARO_PORTAL_LOG_DIR/mutter.log" 2>&1 &
    mutter_pid=$!
    pids+=("$mutter_pid")
    if ! gdbus wait --session --timeout "$wait_s" org.gnome.Mutter.RemoteDesktop; then
        cat "$TESSARO_PORTAL_LOG_DIR/mutter.log" >&2
        fail "mutter did not come up"
    fi
    # The remote-desktop name is taken after the Wayland socket exists; check it all the same.
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "mutter has no Wayland socket $WAYLAND_DISPLAY"

    for entry in "$@"; do
        [ "$entry" = "--" ] && break
        IFS=: read -r script bus_name interfaces <<<"$entry"
        log="$TESSARO_PORTAL_LOG_DIR/$(basename "$script" .py).log"
        /usr/bin/python3 "$script" "$bus_name" >"$log" 2>&1 &
        pids+=("$!")
        if ! gdbus wait --session --timeout "$wait_s" "$bus_name"; then
            cat "$log" >&2
            fail "the backend $script did not take $bus_name"
        fi
    done
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do shift; done
    shift

    # The frontend itself is started by the bus at the first call; start it now so that a
    # broken set-up shows here and not in the test.
    if ! gdbus wait --session --activate org.freedesktop.portal.Desktop --timeout "$wait_s" \
        org.freedesktop.portal.Desktop; then
        fail "the portal frontend did not come up"
    fi

    "$@"
    exit $?
fi

# ---- outer stage: files, the private system bus, then the session bus -------------------------
backends=("$here/portal/remote_desktop_backend.py:${TESSARO_PORTAL_BACKEND_NAME:=org.freedesktop.impl.portal.desktop.tessarotest}:org.freedesktop.impl.portal.RemoteDesktop")
for entry in ${TESSARO_PORTAL_BACKENDS:-}; do backends+=("$entry"); done
while [ "$#" -gt 0 ]; do
    case "$1" in
    --backend)
        [ "$#" -ge 2 ] || fail "--backend needs SCRIPT:BUS_NAME:INTERFACES"
        backends+=("$2")
        shift 2
        ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ "$#" -gt 0 ] || fail "usage: with-portal.sh [--backend SCRIPT:BUS_NAME:INTERFACES]... [--] COMMAND [ARGS...]"
for entry in "${backends[@]}"; do
    IFS=: read -r script bus_name interfaces <<<"$entry"
    [ -f "$script" ] && [ -n "$bus_name" ] && [ -n "$interfaces" ] || fail "bad backend entry $entry"
done
for tool in mutter dbus-daemon dbus-run-session gdbus /usr/libexec/xdg-desktop-portal /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing"
done

tmp=$(mktemp -d /tmp/tessaro-portal.XXXXXX)
system_pid=
mock_pid=
cleanup_outer() {
    [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null && wait "$mock_pid" 2>/dev/null
    [ -n "$system_pid" ] && kill "$system_pid" 2>/dev/null && wait "$system_pid" 2>/dev/null
    if [ -n "${TESSARO_PORTAL_KEEP_LOGS:-}" ]; then
        echo "with-portal: logs kept in $tmp/log" >&2
    else
        rm -rf "$tmp"
    fi
}
trap cleanup_outer EXIT
mkdir -m 700 "$tmp/runtime"
mkdir "$tmp/portals" "$tmp/services" "$tmp/log" "$tmp/home"

bus_config() { # TYPE SERVICE_DIR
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
# No service of the machine may be started on the private buses: only the portal frontend is
# known to them.
bus_config system "" >"$tmp/system.conf"
bus_config session "$tmp/services" >"$tmp/session.conf"
cat >"$tmp/services/org.freedesktop.portal.Desktop.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/usr/libexec/xdg-desktop-portal
EOF

export XDG_CURRENT_DESKTOP=tessarotest
for entry in "${backends[@]}"; do
    IFS=: read -r script bus_name interfaces <<<"$entry"
    cat >"$tmp/portals/$bus_name.portal" <<EOF
[portal]
DBusName=$bus_name
Interfaces=${interfaces//,/;};
UseIn=$XDG_CURRENT_DESKTOP
EOF
done

# The private system bus: dbus-daemon prints its address and process once it listens.
system_out=$(dbus-daemon --config-file="$tmp/system.conf" --fork --print-address=1 --print-pid=1) ||
    fail "the private system bus did not start"
system_address=$(sed -n 1p <<<"$system_out")
system_pid=$(sed -n 2p <<<"$system_out")
export DBUS_SYSTEM_BUS_ADDRESS=$system_address

layout=${TESSARO_TEST_LAYOUT:-us}
case "$layout" in *[!a-z0-9_,-]*) fail "bad layout $layout" ;; esac
/usr/bin/python3 -m dbusmock --template "$here/portal/locale1.py" --parameters "{\"X11Layout\": \"$layout\"}" \
    >"$tmp/log/locale1.log" 2>&1 &
mock_pid=$!
gdbus wait --system --timeout "$wait_s" org.freedesktop.locale1 || fail "the locale1 mock did not come up"

# Seen by mutter, the bus-started frontend and COMMAND alike.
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

dbus-run-session --config-file="$tmp/session.conf" -- "$0" --inner "${backends[@]}" -- "$@"
