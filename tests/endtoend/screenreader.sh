#!/usr/bin/env bash
# What a screen reader reads of a lesson, through AT-SPI on a real X server:
#
#   screenreader.sh TRAINER PICTURES
#
# Starts a session bus of its own with the accessibility bus on it, a display with a window
# manager and an installation of PICTURES, then runs screenreader.py, which starts TRAINER (the
# trainer taking its key file as its argument) with Qt's AT-SPI bridge on, drives it by XTEST keys
# and reads the accessible tree. Exits with 77 (skipped) when a tool it needs is missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/xsession.sh"
need_tools Xvfb xdotool openbox xprop xdpyinfo dbus-run-session dbus-send /usr/bin/python3
if [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null
then
    echo "screenreader: skipped: the accessibility bus or pyatspi is missing (Debian packages" \
        "at-spi2-core, python3-pyatspi)"
    exit 77
fi
# A session bus of our own, so that no desktop's assistive tools take part.
if [ -z "${BRELION_OWN_BUS:-}" ]; then
    BRELION_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

trainer="$(realpath "$1")" pictures="$(realpath "$2")"
begin_run
fail() {
    echo "screenreader: $*" >&2
    session_log
    exit 1
}

start_session
make_installation "$pictures"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
await "the accessibility bus's start" sh -c 'dbus-send --session --print-reply \
    --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus |
    grep -q "boolean true"'
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 /usr/bin/python3 "$here/screenreader.py" "$trainer" \
    "$run/installdir"
