#!/usr/bin/env bash
# Runs a test program on a real display server instead of Qt's offscreen platform: under Xvfb through
# Qt's X platform, or under a headless Weston through its Wayland platform. The X screen is large enough
# for the drawing area at a device pixel ratio of 3.
# Usage: on_display.sh x11|wayland PROGRAM [ARGUMENT...]
source "$(dirname "$0")/lib.sh"
platform=$1
shift
case "$platform" in
x11)
    start_xvfb 2400x1200
    export QT_QPA_PLATFORM=xcb
    ;;
wayland)
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend=headless-backend.so --socket=kelvra --idle-time=0 > "$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/kelvra" ] && break; sleep 0.05; done
    [ -S "$XDG_RUNTIME_DIR/kelvra" ] || fail "weston did not start: $(cat "$work/weston.log")"
    export WAYLAND_DISPLAY=kelvra QT_QPA_PLATFORM=wayland
    ;;
*) fail "unknown platform $platform" ;;
esac
"$@"
