#!/usr/bin/env bash
# with-xkb-layout.sh LAYOUT COMMAND [ARGS...]
# Sets the X keyboard layout LAYOUT ("de", "us", "fr") on the server of $DISPLAY (a private Xvfb
# of with-xvfb.sh), then runs COMMAND: programs under Wine take their keyboard from it.
set -u
layout=$1
shift
if ! setxkbmap -display "$DISPLAY" "$layout"; then
    echo "with-xkb-layout: setxkbmap $layout failed on $DISPLAY" >&2
    exit 1
fi
exec "$@"
