#!/usr/bin/env bash
# The real demo with a scene of its own, under Xvfb:
#   clicked   --scene, "Создать" clicked: the first line's letters show as the glyph strip draws them;
#   autoplay  --scene --autoplay, nothing clicked: both timed lines show, each at its place;
#   refused   a bad scene, a bad font and bad usage end the program with status 2 and the message on
#             stderr before it opens any window: it needs no display for them, nor for --help;
#   font      a scene in a TrueType font by family, --autoplay: its first line's letters show where the
#             line stands, in the letters' gradient; and a letter no font has is refused before any window.
# Usage: scene_e2e.sh clicked|autoplay|refused DEMO_BINARY FONT_BMP
#        scene_e2e.sh font DEMO_BINARY FONTSTRIP_BINARY
source "$(dirname "$0")/lib.sh"
mode=$1
demo=$(realpath "$2")
if [ "$mode" = font ]; then
    # The strip only gives the tests' cell size; the scene's letters are set from the font.
    "$3" --family "DejaVu Sans Mono" --size 32 --output "$work/Font.bmp" > /dev/null 2>&1 ||
        fail "fontstrip could not write the strip of DejaVu Sans Mono"
else
    cp "$3" "$work/Font.bmp"
fi
cell_width=$(($(identify -format %w "$work/Font.bmp") / 222))
cell_height=$(identify -format %h "$work/Font.bmp")

# The typewriter shows each letter whole and keeps it until the line ends, a second or more later.
cat > "$work/scene.toml" << 'EOF'
[[line]]
x = 32
y = 40
text = "Kelvra e2e"
effect = "typewriter"
then = "random hide"
at = 0

[[line]]
x = 160
y = 200
text = "Scene"
effect = "typewriter"
then = "random hide"
at = 0.5
EOF

# Whether the last shot shows, at drawing area position (X, Y), the letter of code CODE exactly as the
# glyph strip holds it.
glyph_at() {
    local x=$1 y=$2 code=$3
    convert "$work/Font.bmp" -crop "${cell_width}x${cell_height}+$(((code - 33) * cell_width))+0" +repage \
        "$work/glyph.png"
    convert "$work/shot.png" -crop "${cell_width}x${cell_height}+$((16 + x))+$((16 + y))" +repage \
        "$work/seen.png"
    [ "$(compare -metric AE "$work/glyph.png" "$work/seen.png" null: 2>&1 || true)" = 0 ]
}

# Whether the first three letters of TEXT (ASCII) show at (X, Y).
word_at() {
    local x=$1 y=$2 text=$3 k
    for k in 0 1 2; do
        glyph_at $((x + k * cell_width)) "$y" "$(printf '%d' "'${text:k:1}")" || return 1
    done
}

# Shoots until the first three letters of TEXT show at (X, Y), for up to 10 s.
wait_for_word() {
    for _ in $(seq 200); do
        shoot
        word_at "$@" && return 0
        sleep 0.05
    done
    return 1
}

case $mode in
clicked)
    start_xvfb
    start_demo "$demo" "$work" --scene scene.toml
    sleep 1
    shoot
    [ "$(lit)" -eq 0 ] || fail "lines show before \"Создать\" without --autoplay"
    click_create
    wait_for_word 32 40 Kelvra || fail "the scene's first line does not show after \"Создать\""
    word_at 160 200 Scene && fail "the timed second line showed without --autoplay"
    echo "PASS: \"Создать\" shows the scene's first line, glyph for glyph"
    ;;
autoplay)
    start_xvfb
    start_demo "$demo" "$work" --scene scene.toml --autoplay
    wait_for_word 32 40 Kelvra || fail "the first line does not show by itself"
    wait_for_word 160 200 Scene || fail "the second line does not show at its time"
    echo "PASS: with --autoplay both lines show, nothing clicked"
    ;;
refused)
    printf '[[line]]\nx = 0\ny = 0\ntext = "a"\neffect = "typewritter"\n' > "$work/bad.toml"
    # No display at all, and the X11 plugin forced: a program that made its application object, let
    # alone a window, would abort for want of a display instead of ending with status 2.
    expect_refusal() {
        local expected=$1
        shift
        local status=0
        (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$demo" "$@") \
            > "$work/out.txt" 2> "$work/err.txt" || status=$?
        [ "$status" = 2 ] || fail "$* ended with status $status, not 2: $(cat "$work/err.txt")"
        [ ! -s "$work/out.txt" ] || fail "$* wrote to stdout: $(cat "$work/out.txt")"
        [ "$(cat "$work/err.txt")" = "$expected" ] || fail "$* said: $(cat "$work/err.txt")"
    }
    expect_refusal 'bad.toml:5:10: error: unknown effect "typewritter"; did you mean "typewriter"?
    5 | effect = "typewritter"
      |          ^~~~~~~~~~~~~' --scene bad.toml
    expect_refusal 'kelvra-demo: error: Cannot load "none.bmp": no such file' --scene scene.toml --font none.bmp
    expect_refusal "kelvra-demo: error: unknown option 'sceen'
Try 'kelvra-demo --help' for more information." --sceen scene.toml
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$demo" --help) || fail "--help failed"
    [[ $help == "Usage: kelvra-demo [options]"* ]] || fail "--help printed: $help"
    # Without options the program goes as far as it always did: it needs the display it lacks.
    # (The inner shell reports the abort, on its own stderr.)
    status=$( (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$demo" > /dev/null 2>&1
               echo $?) 2> /dev/null)
    [ "$status" != 0 ] && [ "$status" != 2 ] || fail "without options and display it ended with $status"
    echo "PASS: a bad scene, a bad font and bad usage end with status 2 and their message before any window"
    ;;
font)
    { printf '[font]\nfamily = "DejaVu Sans Mono"\nsize = 32\n\n'; cat "$work/scene.toml"; } > "$work/font.toml"
    start_xvfb
    start_demo "$demo" "$work" --scene font.toml --autoplay
    # The first letters of "Kelvra" typed out: pixels of the shipped gradient, gold to orange, in the
    # row and the columns of the first three letters.
    shown=
    for _ in $(seq 200); do
        shoot
        gold=$(convert "$work/shot.png" -crop 64x32+$((16 + 32))+$((16 + 40)) +repage -fuzz 30% -fill white \
               -opaque '#f8b070' -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:)
        [ "$gold" -gt 100 ] && { shown=yes; break; }
        sleep 0.05
    done
    [ -n "$shown" ] || fail "the first line of the scene in DejaVu Sans Mono does not show"
    printf '[font]\nfamily = "DejaVu Sans Mono"\n[[line]]\nx = 0\ny = 0\ntext = "ok \\uE000"\neffect = 1\n' \
        > "$work/cjk.toml"
    status=0
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$demo" --scene cjk.toml) \
        2> "$work/err.txt" || status=$?
    [ "$status" = 2 ] || fail "a letter the font lacks ended with status $status, not 2"
    # U+E000 as its UTF-8 bytes: printf's \u follows the locale, and a bare machine's is not UTF-8.
    [ "$(head -n 1 "$work/err.txt")" = "cjk.toml:6:12: error: no installed font has a glyph for the character \"$(printf '\356\200\200')\" (U+E000), nor has the font \"DejaVu Sans Mono\"" ] ||
        fail "a letter the font lacks: $(cat "$work/err.txt")"
    echo "PASS: a scene in a font by family shows its first line, and a letter no font has is refused"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
