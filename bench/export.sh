#!/usr/bin/env bash
# The exporter's speed: kelvra-render of the bench preset writes the built-in show as an animated WebP, a
# GIF, PNG frames, an MP4 and a WebM, RUNS times each (default 7), as a user runs it (program start and the
# count of the show's frames included); then the built-in lines on a 1920 × 1080 canvas in every format.
# WebP, GIF and the videos are pinned to one core (CORE, default 0: pick an idle one); PNG frames, which
# are encoded on a thread for each core the run may use, to PNG_CORES cores (default 4, from CORE on) and
# to one. Reports per format the output's size and the frames a second, min / median / max, beside the
# show's 60 frames a second of playback. With OTHER, another kelvra-render (an earlier build, say) runs
# each time right after the tree's, so that both meet the same load on a shared machine, and gets rows of
# its own.
# Usage: [CORE=N] [PNG_CORES=N] bench/export.sh [RUNS] [OTHER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
other=${2:+$(realpath "$2")}
core=${CORE:-0}
png_cores=${PNG_CORES:-4}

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

# The rows: format, the output's name, the cores it is pinned to.
rows=("webp show.webp $core" "gif show.gif $core" "png frames/ $core-$((core + png_cores - 1))"
      "png frames/ $core" "mp4 show.mp4 $core" "webm show.webm $core")
programs=("$render")
[ -n "$other" ] && programs+=("$other")

# One run: writes OUT of SCENE with PROGRAM on CORES, prints the frames a second and leaves the output
# for its size.
run() {
    rm -rf "$2"
    local start
    start=$(now)
    taskset -c "$3" "$1" "$scene" -o "$2"
    awk -v n="$frames" -v a="$start" -v b="$(now)" 'BEGIN { printf "%.0f", n / (b - a) }'
}

# bench SCENE LABEL: every row for SCENE (- for the built-in one).
bench() {
    scene=$1
    # The show's frames, from the WebP's length: frame n starts at the first millisecond not before
    # (n - 1) / 60 s, so the file lasts ceil(frames × 1000 / 60) ms.
    "$render" "$scene" -o show.webp
    ms=$(webpinfo show.webp | awk '/Duration:/ { total += $2 } END { print total }')
    frames=$((ms * 60 / 1000))
    echo "$2"
    printf '%-6s %-7s %-5s %8s %10s %10s %10s %10s\n' format build cores frames size "min fps" "median" "max fps"
    for row in "${rows[@]}"; do
        read -r format output cores <<< "$row"
        declare -A rates=()
        declare -A sizes=()
        for _ in $(seq "$runs"); do
            for program in "${programs[@]}"; do
                rates[$program]+="$(run "$program" "$output" "$cores") "
                sizes[$program]=$(du -sb "$output" | cut -f1)
            done
        done
        for program in "${programs[@]}"; do
            build=tree
            [ "$program" = "$render" ] || build=other
            sorted=$(tr ' ' '\n' <<< "${rates[$program]}" | grep . | sort -n)
            min=$(head -n 1 <<< "$sorted")
            max=$(tail -n 1 <<< "$sorted")
            median=$(sed -n "$(((runs + 1) / 2))p" <<< "$sorted")
            printf '%-6s %-7s %-5s %8d %10d %10d %10d %10d\n' "$format" "$build" "$cores" "$frames" \
                "${sizes[$program]}" "$min" "$median" "$max"
        done
        unset rates sizes
    done
}

bench - "the built-in show, 673 × 345"
bench hd.toml "its lines on a 1920 × 1080 canvas"
echo "playback: 60 frames a second"
