#!/bin/sh
# Runs a command inside its own session bus with an unlocked, throw-away desktop keyring, so that
# tests of the keyring-sealed store work headless (CI, root, no display) and never touch the
# user's own keyrings.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/data" "$scratch/run" "$scratch/home"
chmod 700 "$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" HOME="$scratch/home"
unset DISPLAY WAYLAND_DISPLAY

dbus-run-session -- sh -c '
    printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # The daemon claims its bus name shortly after it returns.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
            | grep -q "boolean true"; do
        tries=$((tries + 1))
        [ "$tries" -lt 50 ] || { echo "with-keyring: no secret service" >&2; exit 1; }
        sleep 0.1
    done
    "$@"
' sh "$@"
