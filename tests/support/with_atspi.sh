#!/usr/bin/env bash
# Runs a command as on a desktop where a screen reader is on: a private Xvfb, a D-Bus session with the
# AT-SPI accessibility bus started in it, and Qt's X11 platform told to bridge to that bus.
# Usage: with_atspi.sh COMMAND [ARGS...]; exits with the command's status.
source "$(dirname "$0")/../e2e/lib.sh"
start_xvfb
# A screen reader turns the bus's IsEnabled on; with no screen reader running, Qt is told so directly.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Asking the session for the bus's address starts the bus, as a desktop session does.
dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress > /dev/null
    exec "$@"' with_atspi "$@"
