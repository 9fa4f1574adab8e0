#!/usr/bin/env bash
# Starts the real demo under Xvfb, clicks "Создать" and watches its first letter drop into place.
# Usage: demo_e2e.sh DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
demo=$1
cp "$2" "$work/Font.bmp"
start_xvfb
start_demo "$demo" "$work"

shoot
[ "$(lit)" -eq 0 ] || fail "the drawing area is not black before \"Создать\""

# The lowest lit row of the first letter's cell (drawing area x 16, y 0, 16 × 32), or -1 if blank.
first_letter_bottom() {
    convert "$work/shot.png" -crop 16x32+32+16 +repage -fill white +opaque black "$work/cell.png"
    if [ "$(convert "$work/cell.png" -format '%[fx:maxima]' info:)" = 0 ]; then echo -1; return; fi
    convert "$work/cell.png" -trim -format '%[fx:page.y+h-1]' info:
}

click_create
# The first line drops in: its first letter slides down from above the area into its place.
falling=-1
for _ in $(seq 100); do
    shoot
    falling=$(first_letter_bottom)
    [ "$falling" -ge 0 ] && break
    sleep 0.02
done
[ "$falling" -ge 0 ] || fail "no glyphs in the drawing area after \"Создать\""

# Well after the letter came to rest (its 37 frames), the line stands further down.
sleep 1.5
shoot
n=$(lit)
resting=$(first_letter_bottom)
cp "$work/shot.png" "${E2E_SHOT:-/dev/null}" 2>/dev/null || true
[ "$n" -gt 50 ] || fail "too few glyph pixels in the drawing area ($n lit)"
[ "$falling" -lt "$resting" ] || fail "the first letter was not seen above its resting place ($falling, at rest $resting)"
kill -0 "$demo_pid" || fail "the demo exited"
echo "PASS: first letter seen falling (bottom row $falling, at rest $resting); $n glyph pixels lit"
