#!/usr/bin/env bash
# The writers beside FFmpeg: FRAMES frames (default 600) of the built-in lines on a canvas of SIZE (default
# 1920x1080), written by kelvra-render of the bench preset (or PRESET) as a WebM, an animated WebP and an MP4, beside
# the ffmpeg program encoding the same frames with the same encoder settings, fed them raw in the
# encoder's own pixel format (Y'CbCr 4:2:0 for the videos, BGRA for WebP) from a file made beforehand (and
# read once before the runs, so that it comes from memory). kelvra-render draws, converts and encodes;
# ffmpeg only encodes. Both are pinned to the same CORES (default 0-3), and each round runs every side
# once, in turn. Prints per format and side the frames a second over RUNS rounds (default 5), min /
# median / max, and the ratio of kelvra-render's speed to ffmpeg's in each round, min / median / max.
# With OTHER, another kelvra-render (an earlier build, say) runs in every round too and gets rows of its
# own. FORMATS narrows the formats (default "webm webp mp4").
# Usage: [CORES=0-3] [SIZE=WxH] [FORMATS="mp4"] [PRESET=default] bench/encoders.sh [RUNS [FRAMES [OTHER]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
frames=${2:-600}
other=${3:+$(realpath "$3")}
cores=${CORES:-0-3}
size=${SIZE:-1920x1080}
formats=${FORMATS:-webm webp mp4}

cd "$root"
preset=${PRESET:-bench}
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" --target kelvra-render > /dev/null
render="$root/build/$preset/tools/render/kelvra-render"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/assets/Font.bmp" "$work/"
{ printf 'width = %s\nheight = %s\n\n' "${size%x*}" "${size#*x}"; cat "$root/scene/BuiltIn.toml"; } > "$work/show.toml"
cd "$work"

# The frames, once, as kelvra-render draws them, then raw for each encoder.
"$render" show.toml --frames "$frames" -o png/
declare -A pixels=([mp4]=yuv420p [webm]=yuv420p [webp]=bgra)
for format in $formats; do
    raw=${pixels[$format]}.raw
    [ -e "$raw" ] || ffmpeg -v error -i png/frame_%05d.png -pix_fmt "${pixels[$format]}" -f rawvideo "$raw"
done
rm -rf png
cat ./*.raw > /dev/null

# The encoder settings of the writers, as ffmpeg's options.
declare -A settings=(
    [mp4]="-c:v libx264 -preset superfast -crf 18 -movflags +faststart"
    [webm]="-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 24 -b:v 0 -row-mt 1 -tile-columns 6 -lag-in-frames 0"
    [webp]="-c:v libwebp_anim -lossless 1 -loop 0"
)

now() { date +%s.%N; }
fps() { awk -v n="$frames" -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", n / (b - a) }'; }

# One run of a side for FORMAT; prints its frames a second.
run() {
    local side=$1 format=$2 start
    rm -f "out.$format"
    start=$(now)
    if [ "$side" = ffmpeg ]; then
        # shellcheck disable=SC2086
        taskset -c "$cores" ffmpeg -v error -y -f rawvideo -pix_fmt "${pixels[$format]}" -s "$size" -r 60 \
            -i "${pixels[$format]}.raw" ${settings[$format]} "out.$format"
    else
        taskset -c "$cores" "$side" show.toml --frames "$frames" -o "out.$format"
    fi
    fps "$start"
}

# min / median / max of the numbers on stdin.
summary() { sort -g | awk '{ v[NR] = $1 } END { printf "%8s %8s %8s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

sides=("$render" ffmpeg)
[ -n "$other" ] && sides+=("$other")
name() { case $1 in ffmpeg) echo ffmpeg ;; "$render") echo tree ;; *) echo other ;; esac; }

echo "$frames frames of $size on cores $cores, $runs rounds: frames a second (min median max), and the ratio to ffmpeg"
for format in $formats; do
    declare -A speeds=()
    declare -A ratios=()
    for _ in $(seq "$runs"); do
        declare -A round=()
        for side in "${sides[@]}"; do round[$side]=$(run "$side" "$format"); done
        for side in "${sides[@]}"; do
            speeds[$side]+="${round[$side]} "
            ratios[$side]+="$(awk -v a="${round[$side]}" -v b="${round[ffmpeg]}" 'BEGIN { printf "%.2f", a / b }') "
        done
        unset round
    done
    for side in "${sides[@]}"; do
        printf '%-5s %-7s fps %s   ratio %s\n' "$format" "$(name "$side")" \
            "$(tr ' ' '\n' <<< "${speeds[$side]}" | grep . | summary)" \
            "$(tr ' ' '\n' <<< "${ratios[$side]}" | grep . | summary)"
    done
    unset speeds ratios
done
