#!/usr/bin/env bash
# A picture of the window playing a scene by itself, taken SECONDS after it opens, under a private Xvfb:
# the README's picture of its example scene.
# Usage: scripts/scene-picture.sh SCENE SECONDS OUTPUT.png
#        (after a build with scripts/demo.sh or scripts/test.sh; needs xvfb, xdotool and imagemagick)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scene=$(realpath "$1")
seconds=$2
output=$(realpath "$3")

source "$root/tests/e2e/lib.sh"
start_xvfb
start_demo "$root/build/default/kelvra-demo" "$work" --scene "$scene" --autoplay
sleep "$seconds"
shoot
cp "$work/shot.png" "$output"
echo "$output: the window $seconds s into $1"
