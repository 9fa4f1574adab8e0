#!/usr/bin/env bash
# The real demo under Xvfb, with no window manager, while another application has the focus:
#   demonstration  without options the animation stops, and resumes where it stood once the demo is active;
#   autoplay       --autoplay started while another application has the focus: the show starts and plays,
#                  though the demo's window is never the active one;
#   watch          --watch, with "Создать" clicked: the focus goes to another application (the editor), a
#                  save there reloads the scene, and the new scene plays.
# Usage: inactive_e2e.sh demonstration|autoplay|watch DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
mode=$1
demo=$2
cp "$3" "$work/Font.bmp"

# A typewriter line of Y and TEXT: a letter every five frames, some seconds in all.
scene() { printf '[[line]]\nx = 16\ny = %s\ntext = "%s"\neffect = "typewriter"\nat = 0\n' "$1" "$2"; }

# Counts pixels that are not black in the rows Y to Y + 31 of the last shot's drawing area.
lit_rows() {
    convert "$work/shot.png" -crop "673x32+16+$((16 + $1))" +repage -fill white +opaque black \
        -format '%[fx:round(mean*w*h)]' info:
}

# Shoots twice, a second apart, and fails unless the second shot differs from the first: frames advance.
expect_frames_advance() {
    shoot
    cp "$work/shot.png" "$work/before.png"
    sleep 1
    shoot
    changed=$(compare -metric AE "$work/before.png" "$work/shot.png" null: 2>&1 || true)
    [ "$changed" != 0 ] || fail "$1: the picture did not change in a second"
}

start_xvfb
case $mode in
demonstration)
    start_demo "$demo" "$work"
    click_create
    sleep 0.5

    # Another application takes the focus: from then on the picture must not change.
    focus_other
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
    ;;
autoplay)
    scene 40 "Kelvra plays by itself behind another window" > "$work/scene.toml"
    focus_other
    launch_demo "$demo" "$work" --scene scene.toml --autoplay
    sleep 1
    expect_frames_advance "with --autoplay and the focus elsewhere"
    [ "$(lit_rows 40)" -gt 0 ] || fail "the self-playing show shows nothing while the demo is inactive"
    expect_other_focused "the show was seen only once the demo had the focus"
    echo "PASS: with --autoplay the show plays though the demo's window never had the focus"
    ;;
watch)
    scene 40 "Kelvra, the scene as it was first" > "$work/scene.toml"
    start_demo "$demo" "$work" --scene scene.toml --watch
    click_create
    sleep 0.5
    focus_other
    # The editor saves: a new text, one line lower, written under another name and renamed over the scene.
    scene 200 "Kelvra, the scene as it was saved" > "$work/.scene.toml.new"
    mv "$work/.scene.toml.new" "$work/scene.toml"
    for _ in $(seq 100); do
        shoot
        [ "$(lit_rows 200)" -gt 0 ] && break
        sleep 0.1
    done
    [ "$(lit_rows 200)" -gt 0 ] || fail "the saved scene did not play while the demo was inactive"
    [ "$(lit_rows 40)" -eq 0 ] || fail "the old scene's line is still shown after the reload"
    expect_frames_advance "with --watch and the focus elsewhere"
    expect_other_focused "the saved scene was seen only once the demo had the focus"
    echo "PASS: with --watch a save made in another application plays while the demo is inactive"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
