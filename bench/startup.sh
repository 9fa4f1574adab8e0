#!/usr/bin/env bash
# Start-up to first frame of a self-playing scene, a scene in a TrueType font by family against the same
# scene in the shipped glyph strip: the window under Xvfb (launch to the demo's log line of its first
# frame, Qt logging category kelvra.scene, stamped in milliseconds; the window is given the focus as soon
# as it shows, as a desktop's window manager would give it, which adds up to some 10 ms), and
# kelvra-render writing the first frame as PNG (launch to exit). Prints the minimum, median and maximum of RUNS starts of each.
# Usage: bench/startup.sh [RUNS]   (RUNS default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}

cd "$root"
cmake --preset default > /dev/null
cmake --build --preset default --target kelvra-demo kelvra-render > /dev/null

source "$root/tests/e2e/lib.sh"
cp "$root/assets/Font.bmp" "$work/Font.bmp"
lines='[[line]]
x = 16
y = 40
text = "Привет, Zürich! Ελληνικά"
effect = "typewriter"
at = 0
'
printf 'font = "Font.bmp"\n%s' "$lines" | sed 's/Zürich! Ελληνικά/Zurich!/' > "$work/strip.toml"
printf '[font]\nfamily = "DejaVu Sans Mono"\nsize = 32\n%s' "$lines" > "$work/font.toml"

summary() {
    sort -n | awk -v what="$1" '
        { v[NR] = $1 }
        END { printf "%s over %d starts: min %d ms, median %d ms, max %d ms\n", what, NR, v[1],
                     NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
}

start_xvfb
export QT_LOGGING_RULES="kelvra.scene.debug=true"
export QT_MESSAGE_PATTERN="%{time yyyy-MM-dd hh:mm:ss.zzz} %{category}: %{message}"
for scene in strip font; do
    for run in $(seq "$runs"); do
        launched=$(date +%s%3N)
        (cd "$work" && exec "$root/build/default/kelvra-demo" --scene "$scene.toml" --autoplay) \
            > "$work/demo.log" 2>&1 &
        pid=$!
        for _ in $(seq 500); do
            window=$(xdotool search --onlyvisible --name Kelvra 2> /dev/null | head -n 1 || true)
            [ -n "$window" ] && focus "$window" && break
            sleep 0.01
        done
        for _ in $(seq 500); do grep -q 'first frame of the scene' "$work/demo.log" && break; sleep 0.01; done
        stamp=$(grep 'first frame of the scene' "$work/demo.log" | head -n 1 | cut -c1-23 || true)
        kill "$pid"
        wait "$pid" 2> /dev/null || true
        [ -n "$stamp" ] || fail "the $scene scene showed no first frame"
        echo $(($(date -d "$stamp" +%s%3N) - launched))
    done | summary "window, $scene scene, start to first frame"
done
for scene in strip font; do
    for run in $(seq "$runs"); do
        rm -rf "$work/frames"
        launched=$(date +%s%N)
        (cd "$work" && "$root/build/default/tools/render/kelvra-render" "$scene.toml" -o frames/ --frames 1)
        echo $((($(date +%s%N) - launched) / 1000000))
    done | summary "kelvra-render, $scene scene, start to first frame written"
done
