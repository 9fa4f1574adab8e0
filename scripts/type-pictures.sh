#!/usr/bin/env bash
# Makes the typesetting's pictures from the tree with the default build's kelvra-render: a line in each
# script (Latin with kerning, Hebrew, Arabic, Devanagari, Chinese and Japanese, colour emoji) once every
# letter is typed, the same lines part-way, where the right-to-left ones are typed from the right, and an
# outlined title with its shadow over a light background (docs/pictures/scripts.png, scripts-typing.png,
# outlined.png). The fonts come from Debian's fonts-dejavu-core, fonts-noto-core, fonts-noto-color-emoji and
# fonts-wqy-microhei; ImageMagick's convert leaves out the time stamps a PNG would hold.
# Usage: scripts/type-pictures.sh   (after cmake --build --preset default; scripts/pictures.sh runs it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out="$root/docs/pictures"
render="$root/build/default/tools/render/kelvra-render"
[ -x "$render" ] || { echo "type-pictures: no $render: build the default preset first" >&2; exit 1; }
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# Writes frame FRAME of SCENE (in docs/scenes) as docs/pictures/NAME.png.
picture() {
    local scene=$1 frame=$2 name=$3
    "$render" "docs/scenes/$scene.toml" -o "$frames/$name/" --frames "$frame" 2> /dev/null
    convert "$frames/$name/frame_$(printf %05d "$frame").png" -strip "$out/$name.png"
}

picture scripts 200 scripts
picture scripts 30 scripts-typing
picture outlined 500 outlined
echo "wrote $out/scripts.png, $out/scripts-typing.png and $out/outlined.png"
