#!/usr/bin/env bash
# The real demo as a full-screen sign under Xvfb: --scene FILE --fullscreen covers the whole screen with
# the scene's background, shows the canvas scaled evenly to fit and centred, with no buttons, bevel or
# frame, and ends with status 0 at Esc (and at Q).
# Usage: fullscreen_e2e.sh DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
demo=$(realpath "$1")
cp "$2" "$work/Font.bmp"
start_xvfb 1024x768

# A canvas of 512 × 256 on a 1024 × 768 screen: scaled by 2 to 1024 × 512, with bands of 128 above and
# below. The line stays for as long as the show runs.
cat > "$work/sign.toml" << 'EOF2'
width = 512
height = 256
background = "#203040"

[[line]]
x = 32
y = 100
text = "Welcome, Ada"
effect = { name = "typewriter", duration = 0.5 }
hold = inf
EOF2

# Counts the pixels of the last shot of the screen, in the rectangle WxH+X+Y, that are not the background.
off_ground() {
    convert "$work/shot.png" -crop "$1" +repage -fill black -opaque "#203040" -fill white +opaque black \
        -format '%[fx:round(mean*w*h)]' info:
}

for key in Escape q; do
    (cd "$work" && exec "$demo" --scene sign.toml --fullscreen) > "$work/demo.log" 2>&1 &
    demo_pid=$!
    pids+=("$demo_pid")
    # By its class: Qt's helper windows carry the program's name too.
    window=$(timeout 20 xdotool search --sync --onlyvisible --class kelvra-demo | head -n 1) ||
        fail "the sign did not appear"
    sleep 2
    import -window root "$work/shot.png"
    [ "$(identify -format %wx%h "$work/shot.png")" = 1024x768 ] || fail "the screen is not 1024 × 768"
    # The bands above and below the canvas, where a window would have its frame and its buttons.
    [ "$(off_ground 1024x128+0+0)" = 0 ] || fail "something other than the background above the canvas"
    [ "$(off_ground 1024x128+0+640)" = 0 ] || fail "something other than the background below the canvas"
    # The letters, scaled by 2: "Welcome, Ada" at (32, 100) of the canvas is at (64, 328) on the screen.
    lit=$(off_ground 1024x512+0+128)
    [ "$lit" -gt 2000 ] || fail "the sign shows $lit lit pixels, not its letters"
    [ "$(off_ground 60x512+0+128)" = 0 ] || fail "something left of the line's place"
    [ "$(off_ground 1024x64+0+392)" = 0 ] || fail "something below the line's letters"
    focus "$window"
    xdotool key "$key"
    for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$demo_pid" 2>/dev/null && fail "$key did not end the sign"
    wait "$demo_pid" || fail "the sign ended with status $? at $key"
done
echo "PASS"
