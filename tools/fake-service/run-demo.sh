#!/usr/bin/env bash
# Tries the application on this machine against tools/fake-service: builds both with the
# "fake-service" preset, then runs them inside a throw-away session bus, desktop keyring and home
# folder, so nothing of the user's own store, preferences or keyrings is read or written.
#
#     tools/fake-service/run-demo.sh [fake-service options, e.g. --profile-incomplete]
#
# Sign in with any e-mail or phone and any password but "wrong". --dry-run (first) prints the steps,
# one a line, and runs nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

dry=false
if [ "${1:-}" = --dry-run ]; then
    dry=true
    shift
fi

if $dry; then
    printf '%s\n' scripts/setup \
        "cmake --preset fake-service" \
        "cmake --build build-fake -j $(nproc) --target tavrin fake-service" \
        "dbus-run-session -- bash    # HOME and XDG_* in a throw-away folder, then in the session:" \
        "  gnome-keyring-daemon --unlock --components=secrets" \
        "  build-fake/tools/fake-service --port 8443 --ca-out build-fake/fake-service-ca.pem${*:+ $*} &" \
        "  build-fake/host/tavrin"
    exit 0
fi

scripts/setup
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
cmake --preset fake-service >/dev/null
cmake --build build-fake -j "$(nproc)" --target tavrin fake-service

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
ca="$root/build-fake/fake-service-ca.pem"
rm -f "$ca"

dbus-run-session -- bash -c '
    set -euo pipefail
    root=$1 ca=$2
    shift 2
    printf demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$root/build-fake/tools/fake-service" --port 8443 --ca-out "$ca" "$@" &
    fake=$!
    trap "kill $fake 2>/dev/null || true" EXIT
    for _ in $(seq 50); do [ -s "$ca" ] && break; sleep 0.1; done
    [ -s "$ca" ] || { echo "run-demo: the fake service did not start" >&2; exit 1; }
    "$root/build-fake/host/tavrin"
' bash "$root" "$ca" "$@"
