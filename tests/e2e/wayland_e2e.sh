#!/usr/bin/env bash
# Starts the real demo under a headless Weston and checks the app id it gives its window: the name of its
# menu entry, by which a Wayland compositor finds the entry's name and icon.
# Usage: wayland_e2e.sh DEMO_BINARY DESKTOP_ENTRY
source "$(dirname "$0")/lib.sh"
demo=$(realpath "$1")
id=$(basename "$2" .desktop)

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=kelvra-e2e --idle-time=0 > "$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/kelvra-e2e" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/kelvra-e2e" ] || fail "weston did not start: $(cat "$work/weston.log")"

# The client's side of the protocol, as libwayland logs it, shows the app id the window was given.
(cd "$work" && WAYLAND_DISPLAY=kelvra-e2e QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client exec "$demo") \
    > "$work/demo.log" 2>&1 &
demo_pid=$!
pids+=("$demo_pid")
for _ in $(seq 200); do grep -q 'xdg_toplevel@[0-9]*\.set_app_id' "$work/demo.log" && break; sleep 0.05; done
given=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)").*/\1/p' "$work/demo.log" | head -n 1)
[ "$given" = "$id" ] || fail "the window's app id is \"$given\", not \"$id\""
kill -0 "$demo_pid" || fail "the demo exited"
echo "PASS: the window's Wayland app id is $given"
