#!/usr/bin/env bash
# The real demo with a scene of its own canvas, under Xvfb: the window's size, the drawing area's place
# and size in a screenshot, cleared to the scene's background, and "Создать" where the layout puts it.
#   small   a 320 × 200 canvas, narrower than the buttons' row, on a 1024 × 768 screen;
#   large   1280 × 720 on a 1600 × 1000 screen, shown at its own size;
#   fitted  1280 × 720 on a 1024 × 768 screen, scaled down to 972 × 546 to fit with the window around it;
#   builtin no scene on a 640 × 480 screen: the built-in window as it always was, 709 × 454 at 192,107,
#           its area unscaled, though it does not fit (its buttons are off the screen: nothing is clicked).
# Usage: canvas_e2e.sh small|large|fitted|builtin DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
mode=$1
demo=$(realpath "$2")
cp "$3" "$work/Font.bmp"
cell_width=$(($(identify -format %w "$work/Font.bmp") / 222))
cell_height=$(identify -format %h "$work/Font.bmp")
background='#204060'

# MODE: screen, canvas, the window's size, and the area's place and size in the window.
case $mode in
small) screen=1024x768 canvas=(320 200) window_size=377x309 area=(26 16 320 200) ;;
large) screen=1600x1000 canvas=(1280 720) window_size=1316x829 area=(16 16 1280 720) ;;
fitted) screen=1024x768 canvas=(1280 720) window_size=1008x655 area=(16 16 972 546) ;;
builtin) screen=640x480 ;;
*) fail "unknown mode $mode" ;;
esac
if [ "$mode" = builtin ]; then
    start_xvfb "$screen"
    start_demo "$demo" "$work"
    sleep 1
    geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }')
    position=$(xdotool getwindowgeometry "$window" | awk '/Position:/ { print $2 }')
    [ "$geometry" = 709x454 ] || fail "the built-in window is $geometry"
    [ "$position" = 192,107 ] || fail "the built-in window opened at $position"
    echo "PASS: without a scene the window is 709 × 454 at 192,107 on a 640 × 480 screen, as it always was"
    exit 0
fi
area_x=${area[0]} area_y=${area[1]} area_w=${area[2]} area_h=${area[3]}
buttons_top=$((area_y + area_h + 15))

cat > "$work/scene.toml" << EOF2
width = ${canvas[0]}
height = ${canvas[1]}
background = "$background"

[[line]]
x = 8
y = 8
text = "Kelvra"
effect = "typewriter"
EOF2

# Pixels of the last shot's rectangle W × H at (X, Y) that are not the background.
not_background() {
    convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fill black -opaque "$background" \
        -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:
}

# Whether the last shot shows the letter of code CODE at area position (X, Y) as the glyph strip holds
# it, over the background where the strip is black.
glyph_at() {
    local x=$1 y=$2 code=$3
    convert "$work/Font.bmp" -crop "${cell_width}x${cell_height}+$(((code - 33) * cell_width))+0" +repage \
        -fill "$background" -opaque black "$work/glyph.png"
    convert "$work/shot.png" -crop "${cell_width}x${cell_height}+$((area_x + x))+$((area_y + y))" +repage \
        "$work/seen.png"
    [ "$(compare -metric AE "$work/glyph.png" "$work/seen.png" null: 2>&1 || true)" = 0 ]
}

start_xvfb "$screen"
start_demo "$demo" "$work" --scene scene.toml
sleep 1
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }')
[ "$geometry" = "$window_size" ] || fail "the window is $geometry, not $window_size"
shoot
[ "$(identify -format %wx%h "$work/shot.png")" = "$window_size" ] || fail "the shot is not of the whole window"
[ "$(not_background "$area_x" "$area_y" "$area_w" "$area_h")" = 0 ] ||
    fail "the drawing area (${area_w} × ${area_h} at $area_x,$area_y) is not all background"
# The bevel's edge just outside the area on each side is not the background: the area is no larger.
for edge in "$((area_x - 1)) $area_y 1 $area_h" "$((area_x + area_w)) $area_y 1 $area_h" \
    "$area_x $((area_y - 1)) $area_w 1" "$area_x $((area_y + area_h)) $area_w 1"; do
    # shellcheck disable=SC2086
    [ "$(not_background $edge)" -gt 0 ] || fail "the background reaches past the area at $edge"
done

# "Создать", 75 × 25 at the left of the buttons' row, 15 pixels below the area.
click_at 45 $((buttons_top + 12))
for _ in $(seq 200); do
    shoot
    if [ "$mode" = fitted ]; then
        # Scaled down, the letters are no longer the strip's: that they show is what counts.
        [ "$(not_background "$area_x" "$area_y" 200 40)" -gt 0 ] && break
    else
        glyph_at 8 8 "$(printf '%d' "'K")" && glyph_at $((8 + cell_width)) 8 "$(printf '%d' "'e")" && break
    fi
    sleep 0.05
done
[ "$mode" = fitted ] && { [ "$(not_background "$area_x" "$area_y" 200 40)" -gt 0 ] ||
    fail "\"Создать\" did not show the line"; }
[ "$mode" = fitted ] || glyph_at 8 8 "$(printf '%d' "'K")" ||
    fail "\"Создать\" did not show the line, glyph for glyph over the background"
echo "PASS: a ${canvas[0]} × ${canvas[1]} canvas in a $window_size window, its area ${area_w} × ${area_h} at" \
    "$area_x,$area_y in the background, \"Создать\" below it"
