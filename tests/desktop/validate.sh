#!/bin/sh
# Checks the program's desktop files as the desktop's own tools read them, and that installing
# puts every file where desktops look: validate.sh BUILD_FOLDER APPLICATION_ID
set -eu
build=$1
id=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/halvio-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT INT TERM

desktop-file-validate "$build/install/$id.desktop" "$build/build-tree/$id.desktop"
appstreamcli validate --pedantic --no-net --explain "$build/install/$id.metainfo.xml"

cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/halvio libexec/halvio-notifier \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/symbolic/apps/$id-symbolic.svg" \
    "share/dbus-1/services/$id.Notifier.service" \
    "share/dbus-1/services/$id.service" share/doc/halvio/copyright share/doc/halvio/changelog.gz \
    share/man/man1/halvio.1.gz share/man/man8/halvio-notifier.8.gz; do
    if [ ! -e "$prefix/$file" ]; then
        echo "not installed: $file" >&2
        status=1
    fi
done
# Nothing for every user of the machine: the agent's autostart entry is the program's to write,
# into the folder of a user who signs in.
if [ -e "$prefix/etc" ]; then
    echo "installed under etc/:" >&2
    find "$prefix/etc" ! -type d >&2
    status=1
fi
# The web process extension, alone in its folder under the libraries (lib/ or lib/<triplet>/).
set -- "$prefix"/lib*/halvio/web-extension/* "$prefix"/lib/*/halvio/web-extension/*
found=0
for file in "$@"; do
    case "$file" in
    */libhalvio-web-extension.so) found=$((found + 1)) ;;
    *\*) ;;
    *) echo "not the extension, in its folder: $file" >&2; status=1 ;;
    esac
done
[ "$found" -eq 1 ] || { echo "not installed once: libhalvio-web-extension.so" >&2; status=1; }
# The program's web engine side, in the program's own folder under the libraries.
set -- "$prefix"/lib*/halvio/libhalvio-web-engine.so "$prefix"/lib/*/halvio/libhalvio-web-engine.so
found=0
for file in "$@"; do
    [ -e "$file" ] && found=$((found + 1))
done
[ "$found" -eq 1 ] || { echo "not installed once: libhalvio-web-engine.so" >&2; status=1; }
grep -q "^Exec=halvio %u$" "$prefix/share/applications/$id.desktop" || { echo "Exec line" >&2; status=1; }
grep -q "^DBusActivatable=true$" "$prefix/share/applications/$id.desktop" || { echo "DBusActivatable" >&2; status=1; }
grep -q "^Name=$id$" "$prefix/share/dbus-1/services/$id.service" || { echo "service name" >&2; status=1; }
grep -q "^Exec=/.*/bin/halvio --gapplication-service$" "$prefix/share/dbus-1/services/$id.service" ||
    { echo "service Exec line" >&2; status=1; }
exit "$status"
