#!/bin/sh
# Runs a command on a private X display (Xvfb) with a small window manager, inside a private
# D-Bus session with a throw-away home and XDG folders: a desktop of its own for each UI test.
set -eu
here=$(dirname "$0")
fifo=$(mktemp -u "${TMPDIR:-/tmp}/halvio-display.XXXXXX")
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -f "$fifo"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display number and writes it to the pipe once it accepts clients.
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r display <"$fifo"

export GDK_BACKEND=x11
# This bare desktop has no proxy configuration; with the system's resolvers the web engine's very
# first request sometimes races the resolver's start-up and is cancelled (the program then shows
# its offline card, which a test of anything else would trip over).
export GIO_USE_PROXY_RESOLVER=dummy

status=0
# The window manager gives focus like a desktop does; it lives as long as the session. The test
# starts once it manages the screen, since windows mapped before that get no focus from it.
HALVIO_TEST_DISPLAY=":$display" "$here/with-private-session.sh" sh -c '
    log="$XDG_RUNTIME_DIR/openbox.log"
    start_openbox() { openbox --sm-disable >"$log" 2>&1 & openbox=$!; }
    start_openbox
    starts=1
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        # On a busy machine openbox has been seen to go away before managing the screen; one
        # more start is cheaper than a failed test run.
        if ! kill -0 "$openbox" 2>/dev/null; then
            if [ "$starts" -ge 3 ]; then
                echo "with-display.sh: openbox exited; its output:" >&2
                cat "$log" >&2
                exit 1
            fi
            starts=$((starts + 1))
            start_openbox
        fi
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || { echo "with-display.sh: openbox did not start within 30 s" >&2; cat "$log" >&2; exit 1; }
        sleep 0.05
    done
    exec "$@"' halvio-ui "$@" || status=$?
exit "$status"
