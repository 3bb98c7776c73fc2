#!/bin/sh
# Runs a command on a Wayland desktop without a screen: weston nested in the private X display
# of with-display.sh, so that it has a seat (keyboard focus, window activation) — its headless
# backend has none. The command sees only the Wayland display.
set -eu
here=$(dirname "$0")

exec "$here/with-display.sh" sh -c '
    socket="halvio-wayland-$$"
    # --debug lets weston-screenshooter take pictures of the output.
    weston --backend=x11-backend.so --use-pixman --debug --idle-time=0 --socket="$socket" \
        --width=1600 --height=1200 >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
    weston=$!
    # weston outlives the X display it was nested in, spinning: it ends with the command.
    trap "kill $weston 2>/dev/null" EXIT INT TERM
    tries=0
    until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "with-wayland.sh: weston did not start" >&2
            cat "$XDG_RUNTIME_DIR/weston.log" >&2
            exit 1
        fi
        sleep 0.05
    done
    export WAYLAND_DISPLAY="$socket" GDK_BACKEND=wayland
    unset DISPLAY
    "$@"' halvio-wayland "$@"
