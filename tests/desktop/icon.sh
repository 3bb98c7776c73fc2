#!/bin/sh
# Checks the program's icons draw the same everywhere: no text or fonts, only outlines, and each
# renders as a square at the smallest and largest sizes desktops ask for: icon.sh ICON_FOLDER
set -eu
icons=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/halvio-icon.XXXXXX")
trap 'rm -rf "$out"' EXIT INT TERM

status=0
fail() {
    echo "$*" >&2
    status=1
}

# The width and height in a PNG's header, after its signature and the IHDR chunk's name.
png_size() {
    bytes=$(od -An -tu1 -N24 "$1") || return 1
    # shellcheck disable=SC2086
    set -- $bytes
    [ "$#" -eq 24 ] || return 1
    [ "$1 $2 $3 $4 $5 $6 $7 $8" = "137 80 78 71 13 10 26 10" ] || return 1
    [ "${13} ${14} ${15} ${16}" = "73 72 68 82" ] || return 1
    echo "$(((${17} << 24) | (${18} << 16) | (${19} << 8) | ${20}))x$(((${21} << 24) | (${22} << 16) | (${23} << 8) | ${24}))"
}

for name in halvio halvio-symbolic; do
    svg=$icons/$name.svg
    if [ ! -f "$svg" ]; then
        fail "missing: $svg"
        continue
    fi
    # Text would be drawn in whatever font the desktop has, or in none.
    if grep -Eq '<([A-Za-z_][-A-Za-z0-9_.]*:)?(text|tspan|textPath)([[:space:]/>]|$)' "$svg"; then
        fail "$name.svg: has text, not outlines"
    fi
    if grep -Eiq '@font-face|<([A-Za-z_][-A-Za-z0-9_.]*:)?font[[:space:]>-]|font(-[a-z]+)?[[:space:]]*[:=]' "$svg"; then
        fail "$name.svg: names a font"
    fi
    for size in 16 512; do
        png=$out/$name-$size.png
        # Only the width is asked for, so a canvas that is not square shows in the height.
        if ! rsvg-convert -w "$size" -o "$png" "$svg"; then
            fail "$name.svg: does not render at $size px"
            continue
        fi
        got=$(png_size "$png") || got="not a PNG"
        [ "$got" = "${size}x$size" ] || fail "$name.svg at $size px: rendered $got"
    done
done
exit "$status"
