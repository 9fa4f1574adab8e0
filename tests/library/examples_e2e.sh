#!/usr/bin/env bash
# The library as a program of someone else's meets it: installed into a scratch prefix, the two examples
# built from outside the tree, once through its CMake package and once through pkg-config, run headless
# (SDL's dummy video driver), and their frames held to kelvra-render's frames of the same scene.
# Usage: examples_e2e.sh BUILD_DIR SOURCE_DIR KELVRA_RENDER
# KELVRA_EXAMPLE_FLAGS: compiler flags the examples are built with too (the sanitizers', for a library
# built with them).
source "$(dirname "$0")/../e2e/lib.sh"
build=$1 source=$2 render=$3
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --component library > /dev/null
cmake --install "$build" --prefix "$prefix" --component development > /dev/null
libdir=$(dirname "$(find "$prefix" -name libkelvra.so)")
export PKG_CONFIG_PATH="$libdir/pkgconfig" LD_LIBRARY_PATH="$libdir"

# The public headers need nothing but their own folder: no Qt, toml++ or FFmpeg.
cflags=$(pkg-config --cflags kelvra | xargs)
[ "$cflags" = "-I$prefix/include" ] || fail "pkg-config --cflags kelvra gives \"$cflags\""

# With the CMake package, as the examples' own CMakeLists.txt builds them.
flags=${KELVRA_EXAMPLE_FLAGS:-}
cmake -S "$source/examples" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work/cmake.log" 2>&1 ||
    fail "configuring the examples:"$'\n'"$(cat "$work/cmake.log")"
cmake --build "$work/cmake" > "$work/build.log" 2>&1 || fail "building the examples:"$'\n'"$(cat "$work/build.log")"
# With pkg-config, by hand.
mkdir "$work/pc"
cc -std=c99 -Wall -Werror $flags "$source/examples/sdl_play.c" -o "$work/pc/sdl-play" \
    $(pkg-config --cflags --libs kelvra sdl2) || fail "sdl_play.c does not build with pkg-config"
c++ -std=c++17 -Wall -Werror $flags "$source/examples/png_frames.cpp" -o "$work/pc/png-frames" \
    $(pkg-config --cflags --libs kelvra libpng) || fail "png_frames.cpp does not build with pkg-config"

# A scene with a timed line and a random effect, on the shipped strip in the working directory.
cd "$work"
cp "$source/assets/Font.bmp" "$work/Font.bmp"
cat > "$work/scene.toml" << 'TOML'
[[line]]
x = 20
y = 40
text = "Случайно"
effect = "random reveal"
then = "fade out"
[[line]]
x = 120
y = 200
text = "drop"
effect = "drop in"
at = 0.5
TOML
# Both draw with the seed kelvra-render uses by default.
"$render" "$work/scene.toml" -o "$work/render/" 2> "$work/render.log" || fail "kelvra-render: $(cat "$work/render.log")"
rendered=$(ls "$work/render" | wc -l)

# Returns the number of pixels in which two pictures differ in colour (the alpha of the examples' frames
# is 255 everywhere, and kelvra-render's are opaque).
differ() { compare -metric AE -channel RGB "$1" "$2" null: 2>&1 || true; }

for kind in cmake pc; do
    out="$work/$kind-frames"
    # Into a folder that is not there yet, named as the guide names it (frames/), and into one made before.
    folder="$out/"
    [ "$kind" = cmake ] || { mkdir "$out" && folder="$out"; }
    "$work/$kind/png-frames" "$work/scene.toml" "$folder" || fail "$kind png-frames failed"
    written=$(ls "$out" | wc -l)
    # As many as kelvra-render writes: the show's length.
    [ "$written" -eq "$rendered" ] || fail "$kind png-frames wrote $written frames, kelvra-render $rendered"
    for frame in 00001 00045 00090 "$(printf %05d "$written")"; do
        n=$(differ "$out/frame_$frame.png" "$work/render/frame_$frame.png")
        [ "$n" = 0 ] || fail "$kind png-frames: frame $frame differs from kelvra-render's in $n pixels"
    done
    for frames in 45 90; do
        SDL_VIDEODRIVER=dummy "$work/$kind/sdl-play" "$work/scene.toml" "$frames" "$work/$kind-$frames.bmp" ||
            fail "$kind sdl-play failed"
        n=$(differ "$work/$kind-$frames.bmp" "$work/render/frame_$(printf %05d "$frames").png")
        [ "$n" = 0 ] || fail "$kind sdl-play: frame $frames differs from kelvra-render's in $n pixels"
    done
done
lit=$(convert "$work/cmake-90.bmp" -alpha off -format '%[fx:int(mean*w*h*3+0.5)]' info:)
[ "$lit" -gt 0 ] || fail "sdl-play's frame 90 is black"
echo "PASS: the examples built with the CMake package and with pkg-config draw kelvra-render's frames ($written frames)"
