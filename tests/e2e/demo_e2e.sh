#!/usr/bin/env bash
# Starts the real demo under Xvfb, clicks "Создать" with xdotool and looks for glyphs on screenshots.
# Usage: demo_e2e.sh DEMO_BINARY FONT_BMP
set -euo pipefail
demo=$1
font=$2
work=$(mktemp -d)
trap 'kill $demo_pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
demo_pid=0

# Xvfb picks a free display and writes its number to the descriptor we give it.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

cp "$font" "$work/Font.bmp"
(cd "$work" && exec "$demo") > "$work/demo.log" 2>&1 &
demo_pid=$!
window=$(xdotool search --sync --onlyvisible --name "Kelvra" | head -n 1)
# Without a window manager nobody hands out focus: give it to the window, as a click on it would.
xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window"

# Counts pixels that are not black in the drawing area (16,16, 673 × 345) of a shot of the window.
lit() {
    import -window "$window" "$work/shot.png"
    convert "$work/shot.png" -crop 673x345+16+16 +repage -fill white +opaque black \
        -format '%[fx:round(mean*w*h)]' info:
}

before=$(lit)
[ "$before" -eq 0 ] || { echo "FAIL: the drawing area is not black before \"Создать\" ($before lit)"; exit 1; }

# The lowest lit row of the first letter's cell (drawing area x 16, y 0, 16 × 32), or -1 if blank.
first_letter_bottom() {
    convert "$work/shot.png" -crop 16x32+32+16 +repage -fill white +opaque black "$work/cell.png"
    if [ "$(convert "$work/cell.png" -format '%[fx:maxima]' info:)" = 0 ]; then echo -1; return; fi
    convert "$work/cell.png" -trim -format '%[fx:page.y+h-1]' info:
}

# "Создать" is at (8, 376), 75 × 25, in the window.
xdotool mousemove --window "$window" 45 388 click 1
# The first line drops in: its first letter slides down from above the area into its place.
falling=-1
for _ in $(seq 100); do
    n=$(lit)
    falling=$(first_letter_bottom)
    [ "$falling" -ge 0 ] && break
    sleep 0.02
done
cp "$work/shot.png" "${E2E_SHOT_FALLING:-/dev/null}" 2>/dev/null || true
[ "$falling" -ge 0 ] || { echo "FAIL: no glyphs in the drawing area after \"Создать\""; cat "$work/demo.log"; exit 1; }

# Well after the letter came to rest (its 37 frames), the line stands further down.
sleep 1.5
n=$(lit)
resting=$(first_letter_bottom)
cp "$work/shot.png" "${E2E_SHOT:-/dev/null}" 2>/dev/null || true
[ "$n" -gt 50 ] || { echo "FAIL: too few glyph pixels in the drawing area ($n lit)"; exit 1; }
[ "$falling" -lt "$resting" ] ||
    { echo "FAIL: the first letter was not seen above its resting place ($falling, at rest $resting)"; exit 1; }
kill -0 "$demo_pid" || { echo "FAIL: the demo exited"; exit 1; }
echo "PASS: first letter seen falling (bottom row $falling, at rest $resting); $n glyph pixels lit"
