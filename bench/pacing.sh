#!/usr/bin/env bash
# Frame pacing and CPU of the real demo: under Xvfb, plays the whole script (one "Создать" and six
# "Добавить следующую строку") and, for the next SECONDS seconds, reports frames per second against the
# screen's refresh rate, the 99th percentile of frame intervals and the demo's share of one core. Frame
# times are the demo's own timestamps, logged by its frame timer through the Qt logging category
# kelvra.frames. The CPU share is measured first in a run without that log, as users run the demo.
# Usage: bench/pacing.sh [PRESET [SECONDS]]   (PRESET default, as scripts/demo.sh builds it; SECONDS 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
seconds=${2:-10}

cd "$root"
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" --target kelvra-demo > /dev/null
# Every preset builds into build/<its name>.
demo="$root/build/$preset/kelvra-demo"

source "$root/tests/e2e/lib.sh"
cp "$root/assets/Font.bmp" "$work/Font.bmp"
start_xvfb

# utime + stime of the demo, in clock ticks (fields 14 and 15; the command name in field 2 has no blank).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$demo_pid/stat"; }
now() { date +%s.%N; }
frames() { grep -c '^kelvra.frames: frame ' "$work/demo.log" || true; }

# Starts the demo, plays the script and measures SECONDS of it: sets first_line, last_line (of the frame
# log), ticks (CPU) and wall (seconds).
play_and_measure() {
    start_demo "$demo" "$work"
    click_create
    for _ in 1 2 3 4 5 6; do
        sleep 0.2
        click_add
    done
    sleep 1
    first_line=$(frames)
    local ticks0 wall0
    ticks0=$(cpu_ticks)
    wall0=$(now)
    sleep "$seconds"
    ticks=$(($(cpu_ticks) - ticks0))
    wall=$(awk -v a="$wall0" -v b="$(now)" 'BEGIN { print b - a }')
    last_line=$(frames)
    kill -0 "$demo_pid" || fail "the demo exited"
}

# First as users run it, with no log: its CPU share alone.
unset QT_LOGGING_RULES
play_and_measure
quiet_cpu=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v w="$wall" 'BEGIN { printf "%.2f", 100 * t / hz / w }')
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null || true

# Then with the frame timer's timestamps, and what Qt makes of the screen (its refresh rate among it).
export QT_LOGGING_RULES="kelvra.frames.debug=true;qt.qpa.screen.debug=true"
play_and_measure
shoot
lit_pixels=$(lit)

# The rate the frame timer paces at: what Qt reports for the screen, or 60 Hz when that is below 1 Hz, as
# for Xvfb, whose RandR mode carries no timing.
qt_rate=$(grep -o 'refreshRate=[0-9.]*' "$work/demo.log" | head -n 1 | cut -d= -f2)
rate=$(awk -v r="${qt_rate:-0}" 'BEGIN { print (r >= 1 ? r : 60) }')
refresh="$rate Hz (Qt's QScreen reports ${qt_rate:-nothing}"
if command -v xrandr > /dev/null; then
    refresh+="; xrandr: $(xrandr --current | awk '/\*/ { print $2; exit }')"
fi
refresh+=")"

grep '^kelvra.frames: frame ' "$work/demo.log" | sed -n "$((first_line + 1)),${last_line}p" |
    awk -v ticks="$ticks" -v hz="$(getconf CLK_TCK)" -v wall="$wall" -v quiet="$quiet_cpu" \
        -v refresh="$refresh" -v rate="$rate" -v lit="$lit_pixels" '
    { t[n++] = $3 }
    END {
        if (n < 2) { print "FAIL: fewer than two frames logged"; exit 1 }
        for (i = 1; i < n; i++) d[i - 1] = (t[i] - t[i - 1]) / 1e6
        m = n - 1
        # Insertion sort: a few hundred intervals.
        for (i = 1; i < m; i++) { v = d[i]; for (j = i - 1; j >= 0 && d[j] > v; j--) d[j + 1] = d[j]; d[j + 1] = v }
        p99 = d[int(0.99 * (m - 1) + 0.5)]
        fps = m / ((t[n - 1] - t[0]) / 1e9)
        cpu = 100 * ticks / hz / wall
        printf "screen refresh:         %s\n", refresh
        printf "frames:                 %d in %.3f s of frame timestamps\n", n, (t[n - 1] - t[0]) / 1e9
        printf "frames per second:      %.2f   (target %.1f +/- 1)\n", fps, rate
        printf "frame interval:         median %.2f ms, p99 %.2f ms, max %.2f ms   (target p99 <= %.2f ms)\n",
            d[int(m / 2)], p99, d[m - 1], 1.3 * 1000 / rate
        printf "demo CPU:               %.2f %% of one core over %.1f s (utime+stime)   (target <= 3 %%)\n",
            quiet, wall
        printf "  with the frame log:   %.2f %% of one core\n", cpu
        printf "glyph pixels at the end: %d (the script is playing)\n", lit
    }'
