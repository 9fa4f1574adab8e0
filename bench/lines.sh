#!/usr/bin/env bash
# How kelvra-render's time grows with the letters: the show of 70 lines of 30 letters beside the same
# show ten times over, 700 lines on ten times the canvas (kelvra-library-bench --lines-scene N: eight
# lines to a row, 4096 pixels wide), written in every format (FORMATS, default "webp gif png mp4 webm")
# by kelvra-render of the default preset pinned to CORE (default 0), RUNS rounds (default 3), the two
# shows in turn in every round. Prints per format the seconds of each show, min / median / max, and the
# ratio of 700 lines' time to ten times 70 lines' in each round, min / median / max: 1 is linear. With
# OTHER, another kelvra-render runs in every round too and gets rows of its own.
# Usage: [CORE=N] [FORMATS="webp"] bench/lines.sh [RUNS [OTHER]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
other=${2:+$(realpath "$2")}
core=${CORE:-0}
formats=${FORMATS:-webp gif png mp4 webm}

cd "$root"
cmake --preset default > /dev/null
cmake --build --preset default --target kelvra-render kelvra-library-bench > /dev/null
render="$root/build/default/tools/render/kelvra-render"
scenes="$root/build/default/bench/kelvra-library-bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/assets/Font.bmp" "$work/"
for lines in 70 700; do "$scenes" --lines-scene "$lines" > "$work/$lines.toml"; done
cd "$work"

now() { date +%s.%N; }
# Seconds of one export of LINES lines to FORMAT by PROGRAM.
run() {
    local program=$1 lines=$2 format=$3 output start
    output=show.$format
    [ "$format" = png ] && output=frames/
    rm -rf "$output"
    start=$(now)
    taskset -c "$core" "$program" "$lines.toml" -o "$output" 2> /dev/null
    awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'
}
summary() { sort -g | awk '{ v[NR] = $1 } END { printf "%8s %8s %8s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

programs=("$render")
[ -n "$other" ] && programs+=("$other")
echo "70 and 700 lines on core $core, $runs rounds: seconds (min median max), and 700 / (10 × 70)"
for format in $formats; do
    for program in "${programs[@]}"; do
        small="" large="" ratio=""
        for _ in $(seq "$runs"); do
            a=$(run "$program" 70 "$format")
            b=$(run "$program" 700 "$format")
            small+="$a " large+="$b "
            ratio+="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / (10 * a) }') "
        done
        build=tree
        [ "$program" = "$render" ] || build=other
        printf '%-5s %-5s 70: %s   700: %s   ratio: %s\n' "$format" "$build" \
            "$(tr ' ' '\n' <<< "$small" | grep . | summary)" "$(tr ' ' '\n' <<< "$large" | grep . | summary)" \
            "$(tr ' ' '\n' <<< "$ratio" | grep . | summary)"
    done
done
