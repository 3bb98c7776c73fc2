#!/bin/sh
# Runs a command in a private D-Bus session bus with a throw-away home and XDG folders, so that
# tests never touch the user's keyring, settings or desktop session. No display is reachable
# unless HALVIO_TEST_DISPLAY names one (with-display.sh does).
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvio-test.XXXXXX")
cleanup() {
    # A web engine's helper processes may still be writing their caches for a moment.
    rm -rf "$scratch" 2>/dev/null || { sleep 1; rm -rf "$scratch" 2>/dev/null; } || true
}
trap cleanup EXIT INT TERM

export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
if [ -n "${HALVIO_TEST_DISPLAY:-}" ]; then
    export DISPLAY="$HALVIO_TEST_DISPLAY"
fi

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
