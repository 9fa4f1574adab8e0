#!/usr/bin/env bash
# The web player's size and speed: kelvra.wasm's size gzip-compressed; the built-in show's frame in the web
# module (node) beside the native library's (kelvra-frame-time of the bench preset), RUNS runs each taken
# in turn, each after one untimed play; and Chromium's CPU for <kelvra-show> beside the same lines as
# per-letter CSS animations, at the show's size and at 1920 × 1080 (and its player kept in the page, and
# the floors under any page that draws at each refresh), in a window on an Xvfb server of its own (SECONDS
# of each page a run).
# Usage: bench/web.sh [RUNS] [SECONDS]      (defaults 5 and 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
seconds=${2:-10}
cd "$root"

bash scripts/web.sh > /dev/null
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
cmake --preset bench > /dev/null
cmake --build --preset bench --target kelvra-frame-time > /dev/null

echo "kelvra.wasm: $(stat -c %s build/web/kelvra.wasm) bytes, $(gzip -9c build/web/kelvra.wasm | wc -c) gzip-compressed (at most 1572864)"

# min / median / max of the numbers on standard input.
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f / %.2f / %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
native=() web=()
for _ in $(seq "$runs"); do
    native+=("$(build/bench/bench/kelvra-frame-time assets/Font.bmp 1)")
    web+=("$(node bench/web/frame-time.mjs build/web/kelvra.mjs assets/Font.bmp 1)")
done
echo "A frame of the built-in show, microseconds, min / median / max of $runs runs taken in turn:"
echo "  native library   $(printf '%s\n' "${native[@]}" | stats)"
echo "  web module, node $(printf '%s\n' "${web[@]}" | stats)"
awk -v w="$(printf '%s\n' "${web[@]}" | median)" -v n="$(printf '%s\n' "${native[@]}" | median)" \
    'BEGIN { printf "  web / native, medians: %.2f (at most 3)\n", w / n }'

# A display of its own for the windowed browser.
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1940x1200x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb"' EXIT
sleep 1
DISPLAY=$display node bench/web/cpu.mjs build/web scene/BuiltIn.toml "$runs" "$seconds"
