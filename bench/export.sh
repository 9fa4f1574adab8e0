#!/usr/bin/env bash
# The exporter's speed: kelvra-render of the bench preset writes the built-in show as an animated WebP, a
# GIF, an MP4 and a WebM, RUNS times each (default 7), pinned to one core, as a user runs it (program
# start and the count of the show's frames included); then the built-in lines on a 1920 × 1080 canvas in
# every format. Reports per format the file's size and the frames a second, min / median / max, beside the
# show's 60 frames a second of playback.
# Usage: [CORE=N] bench/export.sh [RUNS]   (CORE: the core to pin to, default 0; pick an idle one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
core=${CORE:-0}

cd "$root"
cmake --preset bench > /dev/null
cmake --build --preset bench --target kelvra-render > /dev/null
render="$root/build/bench/tools/render/kelvra-render"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/assets/Font.bmp" "$work/"
{ printf 'width = 1920\nheight = 1080\n\n'; cat "$root/scene/BuiltIn.toml"; } > "$work/hd.toml"
cd "$work"

now() { date +%s.%N; }

# bench SCENE LABEL: every format of SCENE (- for the built-in one), RUNS times each.
bench() {
    local scene=$1 label=$2
    # The show's frames, from the WebP's length: frame n starts at the first millisecond not before
    # (n - 1) / 60 s, so the file lasts ceil(frames × 1000 / 60) ms.
    "$render" "$scene" -o show.webp
    local ms frames
    ms=$(webpinfo show.webp | awk '/Duration:/ { total += $2 } END { print total }')
    frames=$((ms * 60 / 1000))
    echo "$label"
    printf '%-6s %8s %10s %10s %10s %10s\n' format frames size "min fps" "median" "max fps"
    for format in webp gif mp4 webm; do
        local rates=() sorted min max median size
        for _ in $(seq "$runs"); do
            local start
            start=$(now)
            taskset -c "$core" "$render" "$scene" -o "show.$format"
            rates+=("$(awk -v n="$frames" -v a="$start" -v b="$(now)" 'BEGIN { printf "%.0f", n / (b - a) }')")
        done
        sorted=$(printf '%s\n' "${rates[@]}" | sort -n)
        min=$(head -n 1 <<< "$sorted")
        max=$(tail -n 1 <<< "$sorted")
        median=$(sed -n "$(((runs + 1) / 2))p" <<< "$sorted")
        size=$(stat -c %s "show.$format")
        printf '%-6s %8d %10d %10d %10d %10d\n' "$format" "$frames" "$size" "$min" "$median" "$max"
    done
}

bench - "the built-in show, 673 × 345"
bench hd.toml "its lines on a 1920 × 1080 canvas"
echo "playback: 60 frames a second"
