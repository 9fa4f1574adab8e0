#!/usr/bin/env bash
# Makes the documentation's pictures from the tree, with the programs of the default build: the built-in
# show as an animated WebP (docs/pictures/show.webp, 15 pictures a second, to stay under half a megabyte), the
# effect pictures and their contact sheet (docs/pictures/<kind>-<frame>.png, effects.png), an eased
# drop-in beside its plain one (docs/pictures/eased.png), the scenes in
# French and Japanese in their fonts (docs/pictures/patisserie.png, teahouse.png), a line in each script and
# an outlined title (docs/pictures/scripts.png, scripts-typing.png, outlined.png), captions word by word
# over footage (docs/pictures/captions-over-footage.png), and the window
# four seconds into the script, playing the example scene, and playing the built-in show by itself on a
# screen scaled by 1.5, and the banner scene on its own canvas, shot under Xvfb from the real demo
# (docs/pictures/window.png, scene.png, window-1.5.png, canvas.png).
# Usage: scripts/pictures.sh   (installs what is missing, as scripts/test.sh does, and builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Xvfb, xdotool and ImageMagick come with the test tools.
scripts/setup.sh test
out="$root/docs/pictures"
render="$root/build/default/tools/render/kelvra-render"

# Both played with the shipped glyph strip and the fixed seed, so the same tree makes the same files.
(cd assets && "$render" -o "$out/show.webp" --fps 15)
(cd assets && "$render" --contact-sheet "$out")

# The scenes in fonts found by family (DejaVu Sans Mono, WenQuanYi Micro Hei): every line typed out by
# frame 120 and frame 45.
frames=$(mktemp -d)
"$render" docs/scenes/patisserie.toml -o "$frames/patisserie/" --frames 120
convert "$frames/patisserie/frame_00120.png" -strip "$out/patisserie.png"
"$render" docs/scenes/teahouse.toml -o "$frames/teahouse/" --frames 45
convert "$frames/teahouse/frame_00045.png" -strip "$out/teahouse.png"
# A line in each script, typed and part-way, and an outlined title over a wrapped subtitle
# (docs/pictures/scripts.png, scripts-typing.png, outlined.png).
scripts/type-pictures.sh
# One effect beside itself eased (docs/scenes/eased.toml): a plain drop-in and the same drop-in spread over
# its own 264 frames by ease-in-out, at every 44th frame from frame 22, one row a moment, doubled in size.
"$render" docs/scenes/eased.toml -o "$frames/eased/" --font assets/Font.bmp
convert $(for f in 22 66 110 154 198 242; do printf "$frames/eased/frame_%05d.png " "$f"; done) \
    -background "#2c3a48" -splice 0x2 -append -chop 0x2 -filter point -resize 200% -strip "$out/eased.png"
rm -rf "$frames"

# Captions word by word over footage (docs/pictures/captions-over-footage.png): FFmpeg's gradients test
# source as the footage, a WebVTT cue with inline times, the default caption style, 2.45 s in (the fifth
# word being spoken). The gradient's colours and line are given: FFmpeg 5.1 picks them at random on every
# run even with a seed, and the picture would change each time.
frames=$(mktemp -d)
printf 'WEBVTT\n\n00:00:00.300 --> 00:00:03.800\nEvery <00:00:00.900>word <00:00:01.400>at <00:00:01.800>its <00:00:02.200>own <00:00:02.700>time\n' \
    > "$frames/words.vtt"
gradient="size=960x540:rate=30:duration=4:speed=0.03:c0=0x184ec5:c1=0x98a8b8:x0=240:y0=135:x1=840:y1=500"
ffmpeg -v error -y -f lavfi -i "gradients=$gradient,format=yuv420p" -c:v libx264 "$frames/footage.mp4"
"$render" --captions "$frames/words.vtt" --over "$frames/footage.mp4" -o "$frames/captions.mp4" 2> /dev/null
ffmpeg -v error -y -ss 2.45 -i "$frames/captions.mp4" -frames:v 1 "$frames/captions.png"
convert "$frames/captions.png" -strip "$out/captions-over-footage.png"
rm -rf "$frames"

# The window: "Создать", then the six other lines a quarter of a second apart, shot four seconds after
# "Создать". Its random picks follow the clock, as they do for anyone who clicks.
source tests/e2e/lib.sh
cp assets/Font.bmp "$work/"
# Large enough for the window at a device pixel ratio of 1.5, placed where it always is.
start_xvfb 1600x1000
start_demo build/default/kelvra-demo "$work"
click_create
for _ in 1 2 3 4 5 6; do
    sleep 0.25
    click_add
done
sleep 2.5
shoot
# Without the time stamps ImageMagick writes into a PNG.
convert "$work/shot.png" -strip "$out/window.png"

# Starts the demo again with OPTIONS and, SECONDS later, writes its shot as docs/pictures/NAME.png
# (without the time stamps ImageMagick writes into a PNG). Settings before the call reach the demo.
picture_of() {
    local name=$1 seconds=$2
    shift 2
    kill "$demo_pid"
    wait "$demo_pid" 2> /dev/null || true
    start_demo build/default/kelvra-demo "$work" "$@"
    sleep "$seconds"
    shoot
    convert "$work/shot.png" -strip "$out/$name.png"
}

# The example scene playing by itself, when its first five lines have nearly all come in.
picture_of scene 15.8 --scene "$root/docs/scenes/cafe.toml" --autoplay
# The built-in show playing by itself at a device pixel ratio of 1.5, four seconds in: the drawing area
# filled by sharp bilinear scaling.
QT_SCALE_FACTOR=1.5 picture_of window-1.5 4 --autoplay
# The banner scene, a canvas of 480 × 96 on dark blue, playing by itself, three seconds in.
picture_of canvas 3.2 --scene "$root/docs/scenes/banner.toml" --autoplay
echo "wrote $out/show.webp, the effect pictures, $out/window.png, $out/scene.png, $out/window-1.5.png," \
    "$out/canvas.png, $out/eased.png, $out/patisserie.png, $out/teahouse.png, $out/scripts.png," \
    "$out/scripts-typing.png and $out/outlined.png"
