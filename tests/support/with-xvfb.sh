#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARGS...]
# Runs COMMAND with DISPLAY set to a private Xvfb server. -noreset keeps the server's state
# (setxkbmap) when the last client disconnects. The server ends with the command.
set -u
for n in $(seq 90 189); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
        display=":$n"
        Xvfb "$display" -noreset -nolisten tcp -screen 0 1280x1024x24 >/tmp/xvfb-$n.log 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do
            if xdpyinfo -display "$display" >/dev/null 2>&1; then break; fi
            if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
            sleep 0.05
        done
        if kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo -display "$display" >/dev/null 2>&1; then
            DISPLAY="$display" "$@"
            rc=$?
            kill "$xvfb_pid" 2>/dev/null
            wait "$xvfb_pid" 2>/dev/null
            exit $rc
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
done
echo "with-xvfb: no free display for Xvfb" >&2
exit 1
