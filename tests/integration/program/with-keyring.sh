#!/usr/bin/env bash
# with-keyring.sh COMMAND [ARGS...]
# Runs COMMAND on a private D-Bus session bus with gnome-keyring's Secret Service, its login
# keyring unlocked, in a temporary home (the user's keyrings stay untouched). Both end with the
# command.
set -u
if ! command -v gnome-keyring-daemon >/dev/null || ! command -v dbus-run-session >/dev/null; then
    echo "with-keyring: gnome-keyring and dbus are needed (tools/install-deps.sh installs them)" >&2
    exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data" "$tmp/run" "$tmp/config"
chmod 700 "$tmp/run"
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/config"
dbus-run-session -- bash -c '
    # A new login keyring with a known password, unlocked, serving the Secret Service.
    printf "tessaro-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
    "$@"
' with-keyring "$@"
