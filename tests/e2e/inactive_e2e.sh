#!/usr/bin/env bash
# The animation stops while another application has the focus and resumes where it stood.
# Usage: inactive_e2e.sh DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
demo=$1
cp "$2" "$work/Font.bmp"
start_xvfb
start_demo "$demo" "$work"
click_create
sleep 0.5

# Another application takes the focus: from then on the picture must not change.
xmessage -geometry +0+500 "another application" &
pids+=($!)
other=$(find_window xmessage) || fail "the other application's window did not appear"
focus "$other"
sleep 0.3
shoot
cp "$work/shot.png" "$work/frozen.png"
sleep 1
shoot
changed=$(compare -metric AE "$work/frozen.png" "$work/shot.png" null: 2>&1 || true)
[ "$changed" = 0 ] || fail "the animation went on while the demo was inactive ($changed pixels changed)"
[ "$(lit)" -gt 0 ] || fail "the frozen picture shows nothing"

# Back in the demo, the animation goes on from the same picture.
focus "$window"
sleep 1
shoot
changed=$(compare -metric AE "$work/frozen.png" "$work/shot.png" null: 2>&1 || true)
[ "$changed" != 0 ] || fail "the animation did not resume once the demo was active again"
echo "PASS: frozen while inactive, resumed when active ($changed pixels changed)"
