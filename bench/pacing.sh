#!/usr/bin/env bash
# Frame pacing and CPU of the real demo: under Xvfb, plays the whole script (one "Создать" and six
# "Добавить следующую строку") and, for the next SECONDS seconds, reports frames per second against the
# screen's refresh rate, the 99th percentile of frame intervals, the pixels presented (and compared) per
# frame, and the CPU share of one core of the demo and of the X server beside it; then the same shares
# with the window shown and no lines. Frame times and pixel counts are the demo's own log, written by its
# frame timer and drawing component through the Qt logging category kelvra.frames. The CPU shares are
# measured in runs without that log, as users run the demo. Installs what it needs first
# (scripts/setup.sh test).
# Usage: bench/pacing.sh [PRESET [SECONDS [HZ]]]   (PRESET default, as scripts/demo.sh builds it; SECONDS
#        10; HZ: the demo runs with --rate HZ and is measured against that rate, not the screen's)
#        DEMO=path/to/kelvra-demo bench/pacing.sh [PRESET [SECONDS]]   measures that binary instead, an
#        older build for instance, so that two can be measured side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
seconds=${2:-10}
fixed_rate=${3:-}
rate_options=()
[ -n "$fixed_rate" ] && rate_options=(--rate "$fixed_rate")

cd "$root"
scripts/setup.sh test > /dev/null
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" --target kelvra-demo > /dev/null
# Every preset builds into build/<its name>.
demo=${DEMO:-"$root/build/$preset/kelvra-demo"}

source "$root/tests/e2e/lib.sh"
cp "$root/assets/Font.bmp" "$work/Font.bmp"
start_xvfb

# Nanoseconds that process PID has run on a CPU, all its threads together (the first field of each
# thread's schedstat): finer than the clock ticks of /proc/PID/stat, which a share of 0.1 % needs.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
now_ns() { date +%s%N; }
# The share of one core, in per cent, of CPU nanoseconds over wall nanoseconds.
share() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'; }
frames() { grep -c '^kelvra.frames: frame ' "$work/demo.log" || true; }
load() { cut -d ' ' -f 1-3 /proc/loadavg; }

# Measures SECONDS of the running demo: sets first_line and last_line (frame lines of the log), wall
# (ns), demo_cpu and x_cpu (shares of one core).
measure() {
    first_line=$(frames)
    local demo0 x0 wall0
    demo0=$(cpu_ns "$demo_pid")
    x0=$(cpu_ns "$xvfb_pid")
    wall0=$(now_ns)
    sleep "$seconds"
    wall=$(($(now_ns) - wall0))
    demo_cpu=$(share $(($(cpu_ns "$demo_pid") - demo0)) "$wall")
    x_cpu=$(share $(($(cpu_ns "$xvfb_pid") - x0)) "$wall")
    last_line=$(frames)
    kill -0 "$demo_pid" || fail "the demo exited"
}

# Starts the demo, plays the script and measures SECONDS of it.
play_and_measure() {
    start_demo "$demo" "$work" "${rate_options[@]}"
    click_create
    for _ in 1 2 3 4 5 6; do
        sleep 0.2
        click_add
    done
    sleep 1
    measure
}

stop_demo() {
    kill "$demo_pid"
    wait "$demo_pid" 2> /dev/null || true
}

# First as users run it, with no log: the CPU shares alone.
unset QT_LOGGING_RULES
load_before=$(load)
play_and_measure
quiet_cpu=$demo_cpu
quiet_x=$x_cpu
stop_demo

# The window shown and nothing clicked: no lines.
start_demo "$demo" "$work" "${rate_options[@]}"
sleep 1
measure
idle_cpu=$demo_cpu
idle_x=$x_cpu
stop_demo

# Then with the frame log, and what Qt makes of the screen (its refresh rate among it).
export QT_LOGGING_RULES="kelvra.frames.debug=true;qt.qpa.screen.debug=true"
play_and_measure
shoot
lit_pixels=$(lit)
stop_demo

# The rate the frame timer paces at: what Qt reports for the screen, or 60 Hz when that is below 1 Hz, as
# for Xvfb, whose RandR mode carries no timing.
qt_rate=$(grep -o 'refreshRate=[0-9.]*' "$work/demo.log" | head -n 1 | cut -d= -f2)
rate=$(awk -v r="${qt_rate:-0}" 'BEGIN { print (r >= 1 ? r : 60) }')
refresh="$rate Hz (Qt's QScreen reports ${qt_rate:-nothing}"
if command -v xrandr > /dev/null; then
    refresh+="; xrandr: $(xrandr --current | awk '/\*/ { print $2; exit }')"
fi
refresh+=")"
# With --rate the timer paces at that rate, whatever the screen's.
if [ -n "$fixed_rate" ]; then
    refresh+=", paced at --rate $fixed_rate"
    rate=$fixed_rate
fi

# The frames measured are frame lines first_line + 1 to last_line; the pixels presented are those the
# presents of those frames log.
awk -v first="$first_line" -v last="$last_line" -v refresh="$refresh" -v rate="$rate" \
    -v lit="$lit_pixels" -v quiet="$quiet_cpu" -v quietx="$quiet_x" -v idle="$idle_cpu" -v idlex="$idle_x" \
    -v logged="$demo_cpu" -v seconds="$seconds" -v loadavg="$load_before" -v loadend="$(load)" '
    /^kelvra.frames: frame / { if (++f > first && f <= last) t[n++] = $3; next }
    /^kelvra.frames: presented / { if (f > first && f <= last) { pixels += $3; compared += $5 } }
    END {
        if (n < 2) { print "FAIL: fewer than two frames logged"; exit 1 }
        for (i = 1; i < n; i++) d[i - 1] = (t[i] - t[i - 1]) / 1e6
        m = n - 1
        # Insertion sort: a few thousand intervals.
        for (i = 1; i < m; i++) { v = d[i]; for (j = i - 1; j >= 0 && d[j] > v; j--) d[j + 1] = d[j]; d[j + 1] = v }
        p99 = d[int(0.99 * (m - 1) + 0.5)]
        fps = m / ((t[n - 1] - t[0]) / 1e9)
        printf "screen refresh:         %s\n", refresh
        printf "load average:           %s at the start, %s at the end\n", loadavg, loadend
        printf "frames:                 %d in %.3f s of frame timestamps\n", n, (t[n - 1] - t[0]) / 1e9
        printf "frames per second:      %.2f   (target %.1f +/- 1)\n", fps, rate
        printf "frame interval:         median %.2f ms, p99 %.2f ms (%.2f periods), max %.2f ms   (target p99 <= 1.3 periods)\n",
            d[int(m / 2)], p99, p99 * rate / 1000, d[m - 1]
        printf "pixels presented:       %.0f per frame", pixels / n
        if (compared > 0) printf ", of %.0f compared", compared / n
        printf "\n"
        printf "demo CPU:               %.2f %% of one core over %d s   (target <= 1.0 %%)\n", quiet, seconds
        printf "X server CPU:           %.2f %% of one core, beside it\n", quietx
        printf "  with the frame log:   demo %.2f %%\n", logged
        printf "no lines:               demo %.2f %%, X server %.2f %%   (target demo <= 0.1 %%)\n", idle, idlex
        printf "glyph pixels at the end: %d (the script is playing)\n", lit
    }' "$work/demo.log"
