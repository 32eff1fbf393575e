#!/usr/bin/env bash
# with-sway.sh COMMAND [ARGS...]
# Runs COMMAND inside a private headless sway (one virtual output, XWayland on) and ends sway
# after it with the command's exit code. The command gets WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
# SWAYSOCK and the DISPLAY of sway's XWayland.
#
# TESSARO_SWAY_LAYOUT chooses the keyboard layout of the configuration (default de).
#
# sway refuses to run as root; CI runs as root. Then sway runs as an unprivileged system user of
# its own (created here once) and only the command runs as the caller: root reaches that user's
# sockets all the same. As a normal user, sway runs as that user.
#
# The headless backend has no keyboard of its own: the seat gets its keymap from the first
# keyboard that appears, a virtual keyboard of a client. sway configures virtual keyboards like
# every other keyboard (`input type:keyboard ...`).
#
# The configuration has a bar "tessaro" with a tray that sway does not start itself: a command
# that wants a desktop panel starts `swaybar -b tessaro` on a session bus of its own (the bar
# then takes its place at the top of the output); without it the whole output is the windows'.
set -u

if [ $# -eq 0 ]; then
    echo "usage: with-sway.sh COMMAND [ARGS...]" >&2
    exit 2
fi

layout="${TESSARO_SWAY_LAYOUT:-de}"
sway_user="tessaro-sway"

if [ "$(id -u)" -eq 0 ]; then
    if ! id -u "$sway_user" >/dev/null 2>&1; then
        # Two tests may start at once: the loser of the race finds the user made by the other.
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$sway_user" \
            >/dev/null 2>&1 || id -u "$sway_user" >/dev/null 2>&1 || {
            echo "with-sway: cannot create the user $sway_user for sway" >&2
            exit 1
        }
    fi
    run_as=(setpriv --reuid="$sway_user" --regid="$sway_user" --init-groups --)
else
    run_as=()
fi

runtime_dir="$(mktemp -d /tmp/tessaro-sway.XXXXXX)" || exit 1
chmod 700 "$runtime_dir"
if [ "${#run_as[@]}" -gt 0 ]; then
    chown "$sway_user:" "$runtime_dir"
fi
sway_pid=""
cleanup() {
    if [ -n "$sway_pid" ] && kill -0 "$sway_pid" 2>/dev/null; then
        kill "$sway_pid" 2>/dev/null
        for _ in $(seq 1 100); do
            kill -0 "$sway_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$sway_pid" 2>/dev/null
        wait "$sway_pid" 2>/dev/null
    fi
    rm -rf "$runtime_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# sway runs what the configuration's exec lines name once it is up, with DISPLAY of its
# XWayland set. XWayland lets only its own user's clients in: xhost admits the caller (and
# starts XWayland, which would otherwise wait for its first client). The environment file says
# that the compositor and XWayland are ready and tells the command where to connect.
env_file="$runtime_dir/sway.env"
caller="$(id -un)"
cat >"$runtime_dir/config" <<EOF
output HEADLESS-1 resolution 1280x800 position 0 0
input type:keyboard xkb_layout $layout
xwayland enable
focus_follows_mouse no
default_border none
bar {
    id tessaro
    swaybar_command true
    position top
    tray_output *
}
exec sh -c 'xhost +si:localuser:$caller >"$runtime_dir/xhost.log" 2>&1; env >"$env_file.part" && mv "$env_file.part" "$env_file"'
EOF
chmod 644 "$runtime_dir/config"

(
    cd "$runtime_dir" || exit 1
    exec env -i PATH="/usr/local/bin:/usr/bin:/bin" HOME="$runtime_dir" XDG_RUNTIME_DIR="$runtime_dir" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        "${run_as[@]}" sway --config "$runtime_dir/config" >"$runtime_dir/sway.log" 2>&1
) &
sway_pid=$!

ready=0
for _ in $(seq 1 400); do
    if ! kill -0 "$sway_pid" 2>/dev/null; then
        break
    fi
    if [ -s "$env_file" ]; then
        ready=1
        break
    fi
    sleep 0.05
done
if [ "$ready" -ne 1 ]; then
    echo "with-sway: sway did not come up; its log:" >&2
    cat "$runtime_dir/sway.log" >&2
    exit 1
fi

value_of() { sed -n "s/^$1=//p" "$env_file" | head -n 1; }
export XDG_RUNTIME_DIR="$runtime_dir"
export WAYLAND_DISPLAY="$(value_of WAYLAND_DISPLAY)"
export SWAYSOCK="$(value_of SWAYSOCK)"
export DISPLAY="$(value_of DISPLAY)"
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=sway
export TESSARO_SWAY_LOG="$runtime_dir/sway.log"

if ! swaymsg -t get_version >/dev/null 2>&1; then
    echo "with-sway: sway does not answer on $SWAYSOCK; its log:" >&2
    cat "$runtime_dir/sway.log" >&2
    exit 1
fi

"$@"
rc=$?
exit $rc
