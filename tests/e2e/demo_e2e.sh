#!/usr/bin/env bash
# Starts the real demo under Xvfb, checks the icon it gives its window, clicks "Создать" and watches its
# first letter drop into place.
# Usage: demo_e2e.sh DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
demo=$1
cp "$2" "$work/Font.bmp"
start_xvfb
start_demo "$demo" "$work"

shoot
[ "$(lit)" -eq 0 ] || fail "the drawing area is not black before \"Создать\""

# The window's icon, as window managers read it (_NET_WM_ICON: width, height, then ARGB pixels, for each
# size): the project's, from inside the binary, with nothing installed. At 48 × 48 the black tile shows
# opaque under the letters, and the letters' gold and orange shows above.
icon=$(xprop -id "$window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //')
read -r sizes black gold < <(tr -d ' ' <<< "$icon" | tr ',' '\n' | awk '
    NR == 1 || left == 0 { if (w) sizes = sizes w "x" h ","; w = $1; getline h; left = w * h; i = 0; next }
    { left--; i++ }
    w == 48 && i == 45 * 48 + 24 + 1 { black = ($1 == 4278190080) }
    w == 48 { r = int($1 / 65536) % 256; g = int($1 / 256) % 256; b = $1 % 256
              if (int($1 / 16777216) == 255 && r > 200 && g > 100 && b < 100) gold++ }
    END { sizes = sizes w "x" h; print sizes, black + 0, gold + 0 }')
[[ ",$sizes," = *,16x16,* && ",$sizes," = *,48x48,* && ",$sizes," = *,128x128,* ]] ||
    fail "the window's icon comes in $sizes, not 16, 48 and 128"
[ "$black" = 1 ] || fail "the 48 × 48 icon is not opaque black below the letters"
[ "$gold" -gt 50 ] || fail "the 48 × 48 icon shows no gold letters ($gold pixels)"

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
echo "PASS: icon in $sizes; first letter seen falling (bottom row $falling, at rest $resting); $n glyph pixels lit"
