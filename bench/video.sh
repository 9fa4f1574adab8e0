#!/usr/bin/env bash
# The exporter's video work beside FFmpeg's own program doing the same job with the same settings, in the
# same run, each pinned to the same CORES (default 4 cores from CORE, default 0): captions over 1920 × 1080
# footage (10 s at 30 pictures a second, with AAC sound), a scene laid over it, a soundtrack muxed into a
# show, and a transparent show as ProRes 4444. FFmpeg is given the show already drawn (transparent PNG
# frames, or a transparent WebM) and only lays it over the footage, or encodes it, or muxes the sound: its
# rows leave out the drawing that kelvra-render's include. For the captions FFmpeg also burns the same
# SubRip file in with libass (its subtitles filter). The first row is the floor of every job over footage:
# the footage decoded and encoded again with nothing laid over it (kelvra-render with a scene whose line
# comes after the footage's end). Each row is RUNS runs (default 5), side by side,
# kelvra-render then FFmpeg in every round; reported as pictures a second and times real time, min /
# median / max, and the largest resident memory. Then kelvra-render's memory over footage 5 s and 40 s
# long: it stays flat with the video's length.
# Usage: [CORE=N] [CORES=N] bench/video.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
core=${CORE:-0}
cores=${CORES:-4}
pin="$core-$((core + cores - 1))"

cd "$root"
cmake --preset bench > /dev/null
cmake --build --preset bench --target kelvra-render > /dev/null
render="$root/build/bench/tools/render/kelvra-render"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/assets/Font.bmp" .

# The footage and the sound, made by FFmpeg's test sources.
footage() { # SECONDS NAME
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$1" \
        -f lavfi -i "sine=frequency=440:duration=$1" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
        -c:a aac -b:a 128k "$2"
}
footage 10 footage.mp4
ffmpeg -v error -y -f lavfi -i "sine=frequency=660:duration=10" tone.wav
# Captions every 2 s, 1.5 s long.
for i in 0 1 2 3 4; do
    printf '%d\n00:00:%02d,000 --> 00:00:%02d,500\nCaption number %d\nover the footage\n\n' $((i + 1)) $((2 * i)) \
        $((2 * i + 1)) $((i + 1))
done > captions.srt
# A scene whose one line comes after the footage's end: over it, the cost of the footage alone.
printf '[[line]]\nx = 0\ny = 0\ntext = "."\neffect = "fade in"\nat = 3600\n' > later.toml
# A scene of the built-in lines on the footage's canvas.
{ printf 'width = 1920\nheight = 1080\n\n'; cat "$root/scene/BuiltIn.toml"; } > hd.toml
frames=300
seconds=10

# What FFmpeg is given: the shows drawn by kelvra-render beforehand, not timed.
"$render" --captions captions.srt --size 1920x1080 --rate 30 --frames $frames -o captions/ 2> /dev/null
"$render" hd.toml --transparent --rate 30 --frames $frames -o hd/ 2> /dev/null
"$render" hd.toml --transparent --rate 30 --frames $frames -o hd.webm 2> /dev/null
"$render" hd.toml --rate 30 --frames $frames -o silent.mp4 2> /dev/null

now() { date +%s.%N; }
# One run of COMMAND... on the cores: prints the seconds taken and the largest resident memory in MB.
run() {
    local start end rss
    start=$(now)
    rss=$(taskset -c "$pin" /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1)
    end=$(now)
    awk -v a="$start" -v b="$end" -v m="$rss" 'BEGIN { printf "%.3f %.0f", b - a, m / 1024 }'
}

x264=(-c:v libx264 -preset superfast -crf 18 -pix_fmt yuv420p)
# The rows: a label, then kelvra-render's command and FFmpeg's, apart by "--".
rows=(
    "footage-alone|$render later.toml --over footage.mp4 -o out.mp4|ffmpeg -v error -y -i footage.mp4 ${x264[*]} -c:a copy out.mp4"
    "captions-over|$render --captions captions.srt --over footage.mp4 -o out.mp4|ffmpeg -v error -y -i footage.mp4 -framerate 30 -i captions/frame_%05d.png -filter_complex [0:v][1:v]overlay=format=auto:shortest=1,format=yuv420p ${x264[*]} -c:a copy out.mp4"
    "captions-libass|$render --captions captions.srt --over footage.mp4 -o out.mp4|ffmpeg -v error -y -i footage.mp4 -vf subtitles=captions.srt ${x264[*]} -c:a copy out.mp4"
    "scene-over|$render hd.toml --over footage.mp4 -o out.mp4|ffmpeg -v error -y -i footage.mp4 -c:v libvpx-vp9 -i hd.webm -filter_complex [0:v][1:v]overlay=format=auto:shortest=1,format=yuv420p ${x264[*]} -c:a copy out.mp4"
    "audio|$render hd.toml --rate 30 --frames $frames --audio tone.wav -o out.mp4|ffmpeg -v error -y -i silent.mp4 -i tone.wav -c:v copy -c:a aac -b:a 192k -shortest out.mp4"
    "prores-4444|$render hd.toml --transparent --rate 30 --frames $frames -o out.mov|ffmpeg -v error -y -framerate 30 -i hd/frame_%05d.png -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le out.mov"
)

stats() { # VALUES...: min median max
    sort -n | awk '{ v[NR] = $1 } END { printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

echo "1920 x 1080, $frames pictures ($seconds s at 30 a second), cores $pin, $runs runs side by side"
printf '%-16s %-13s %8s %8s %8s %8s %8s %8s %7s\n' job program "min fps" median "max fps" "min x" "median x" "max x" "MB"
for row in "${rows[@]}"; do
    IFS='|' read -r label ours theirs <<< "$row"
    ours_times=() theirs_times=() ours_rss=0 theirs_rss=0
    for _ in $(seq "$runs"); do
        read -r t m <<< "$(run $ours)"
        ours_times+=("$t")
        ours_rss=$((m > ours_rss ? m : ours_rss))
        read -r t m <<< "$(run $theirs)"
        theirs_times+=("$t")
        theirs_rss=$((m > theirs_rss ? m : theirs_rss))
    done
    for who in kelvra-render ffmpeg; do
        if [ "$who" = ffmpeg ]; then times=("${theirs_times[@]}") rss=$theirs_rss; else times=("${ours_times[@]}") rss=$ours_rss; fi
        # The slowest run (the longest time) gives the least pictures a second.
        read -r fast mid slow <<< "$(printf '%s\n' "${times[@]}" | stats)"
        awk -v n="$frames" -v s="$seconds" -v a="$fast" -v m="$mid" -v b="$slow" -v l="$label" -v w="$who" -v r="$rss" \
            'BEGIN { printf "%-16s %-13s %8.0f %8.0f %8.0f %8.1f %8.1f %8.1f %7d\n", l, w, n / b, n / m, n / a, s / b, s / m, s / a, r }'
    done
done

# Memory over footage of two lengths: the same, whatever the length.
footage 40 long.mp4
footage 5 short.mp4
for f in short long; do
    read -r t m <<< "$(run "$render" --captions captions.srt --over $f.mp4 -o out.mp4)"
    echo "captions over $f.mp4: largest resident memory $m MB"
done
