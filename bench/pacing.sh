#!/usr/bin/env bash
# Frame pacing and CPU of the real demo against its floor: under Xvfb, plays the whole script (one
# "Создать" and six "Добавить следующую строку") and, for the next SECONDS seconds, measures the CPU share
# of one core of the demo and of the X server beside it; then, the same way, the floor
# (kelvra-pacing-floor: a Qt Widgets window of the demo's size whose 60 Hz precise timer does nothing),
# and the floor that also puts one rectangle of some 900 pixels a tick on the X server, as a frame of the
# demo presents (kelvra-pacing-floor --put), and the floor that puts it through shared memory instead, two
# images in turn, each reused once the server's completion event for it came back (--shm). ROUNDS rounds
# of the four, interleaved, each on a fresh Xvfb, so that all meet the same machine; prints
# each round, the ratio of the demo's share to the floor's per round, and the ratio of the medians. Then,
# once: the shares with the window shown and no lines, and, from the demo's own log, frames per second
# against the screen's refresh rate, the 99th percentile of frame intervals and the pixels presented (and
# compared) per frame. Frame times and pixel counts are the demo's own log, written by its frame timer and
# drawing component through the Qt logging category kelvra.frames. The CPU shares are measured in runs
# without that log, as users run the demo. Installs what it needs first (scripts/setup.sh test).
# Usage: bench/pacing.sh [PRESET [SECONDS [HZ [ROUNDS]]]]   (PRESET default, as scripts/demo.sh builds it;
#        SECONDS 10; HZ: the demo runs with --rate HZ and is measured against that rate, not the screen's,
#        none if empty; ROUNDS 3)
#        DEMO=path/to/kelvra-demo bench/pacing.sh [PRESET [SECONDS [HZ [ROUNDS]]]]   measures that binary
#        instead, an older build for instance; FLOOR= likewise for the floor.
#        BASE=path/to/kelvra-demo bench/pacing.sh ...   measures that binary too, in the same rounds,
#        interleaved with the others: two builds side by side, each beside the same floor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
seconds=${2:-10}
fixed_rate=${3:-}
rounds=${4:-3}
rate_options=()
[ -n "$fixed_rate" ] && rate_options=(--rate "$fixed_rate")

cd "$root"
scripts/setup.sh test > /dev/null
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" --target kelvra-demo kelvra-pacing-floor > /dev/null
# Every preset builds into build/<its name>.
demo=${DEMO:-"$root/build/$preset/kelvra-demo"}
floor=${FLOOR:-"$root/build/$preset/bench/kelvra-pacing-floor"}
base=${BASE:-}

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

# Measures SECONDS of the running demo, or of process PID if given: sets first_line and last_line (frame
# lines of the log), wall (ns), demo_cpu and x_cpu (shares of one core).
measure() {
    local pid=${1:-$demo_pid}
    first_line=$(frames)
    local demo0 x0 wall0
    demo0=$(cpu_ns "$pid")
    x0=$(cpu_ns "$xvfb_pid")
    wall0=$(now_ns)
    sleep "$seconds"
    wall=$(($(now_ns) - wall0))
    demo_cpu=$(share $(($(cpu_ns "$pid") - demo0)) "$wall")
    x_cpu=$(share $(($(cpu_ns "$xvfb_pid") - x0)) "$wall")
    last_line=$(frames)
    kill -0 "$pid" || fail "the measured program exited"
}

# A fresh X server for the next run, the last one gone first.
fresh_xvfb() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid"
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    start_xvfb
}

# Starts the demo (or the BINARY given), plays the script and measures SECONDS of it.
play_and_measure() {
    start_demo "${1:-$demo}" "$work" "${rate_options[@]}"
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

# Starts the floor, with the ARGUMENTS given, and measures SECONDS of it once its window is up and a
# second has passed.
floor_measure() {
    "$floor" "$@" > "$work/floor.log" 2>&1 &
    floor_pid=$!
    pids+=("$floor_pid")
    find_window "Kelvra pacing floor" > /dev/null || fail "the floor's window did not appear"
    sleep 1
    measure "$floor_pid"
    kill "$floor_pid"
    wait "$floor_pid" 2> /dev/null || true
}

# First as users run it, with no log: the CPU shares alone, round after round of the demo and the floor.
unset QT_LOGGING_RULES
load_before=$(load)
quiet_cpus=()
quiet_xs=()
floor_cpus=()
floor_xs=()
put_cpus=()
put_xs=()
shm_cpus=()
shm_xs=()
base_cpus=()
base_xs=()
for _ in $(seq "$rounds"); do
    if [ -n "$base" ]; then
        fresh_xvfb
        play_and_measure "$base"
        base_cpus+=("$demo_cpu")
        base_xs+=("$x_cpu")
        stop_demo
    fi
    fresh_xvfb
    play_and_measure
    quiet_cpus+=("$demo_cpu")
    quiet_xs+=("$x_cpu")
    stop_demo
    fresh_xvfb
    floor_measure
    floor_cpus+=("$demo_cpu")
    floor_xs+=("$x_cpu")
    fresh_xvfb
    floor_measure --put
    put_cpus+=("$demo_cpu")
    put_xs+=("$x_cpu")
    fresh_xvfb
    floor_measure --shm
    shm_cpus+=("$demo_cpu")
    shm_xs+=("$x_cpu")
done

# The window shown and nothing clicked: no lines.
fresh_xvfb
start_demo "$demo" "$work" "${rate_options[@]}"
sleep 1
measure
idle_cpu=$demo_cpu
idle_x=$x_cpu
stop_demo

# Then with the frame log, and what Qt makes of the screen (its refresh rate among it).
export QT_LOGGING_RULES="kelvra.frames.debug=true;qt.qpa.screen.debug=true"
fresh_xvfb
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
    -v lit="$lit_pixels" -v quiet="${quiet_cpus[*]}" -v quietx="${quiet_xs[*]}" \
    -v floor="${floor_cpus[*]}" -v floorx="${floor_xs[*]}" -v put="${put_cpus[*]}" -v putx="${put_xs[*]}" \
    -v shm="${shm_cpus[*]}" -v shmx="${shm_xs[*]}" \
    -v base="${base_cpus[*]}" -v basex="${base_xs[*]}" -v idle="$idle_cpu" -v idlex="$idle_x" \
    -v logged="$demo_cpu" -v seconds="$seconds" -v loadavg="$load_before" -v loadend="$(load)" '
    /^kelvra.frames: frame / { if (++f > first && f <= last) t[n++] = $3; next }
    /^kelvra.frames: presented / { if (f > first && f <= last) { pixels += $3; compared += $5 } }
    # The values of list L (numbers apart by spaces) in V[1..], sorted; returns their count.
    function sorted(L, V,    k, i, j, x) {
        k = split(L, V, " ")
        for (i = 2; i <= k; i++) { x = V[i]; for (j = i - 1; j >= 1 && V[j] + 0 > x + 0; j--) V[j + 1] = V[j]; V[j + 1] = x }
        return k
    }
    function median(L,    V, k) { k = sorted(L, V); return k % 2 ? V[(k + 1) / 2] : (V[k / 2] + V[k / 2 + 1]) / 2 }
    function spread(L,    V, k) { k = sorted(L, V); return sprintf("%.2f / %.2f / %.2f %%", V[1], median(L), V[k]) }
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
        k = split(quiet, q, " "); split(floor, fl, " "); split(put, pu, " ")
        split(quietx, qx, " "); split(floorx, fx, " "); split(putx, px, " ")
        split(shm, sh, " "); split(shmx, shx, " ")
        printf "CPU of one core over %d s, round by round (floor: a Qt window of the same size, a 60 Hz timer and nothing else; +put: one X put a tick besides):\n", seconds
        printf "  round   demo     floor    floor+put   floor+shm   demo / floor   X server: demo, floor, floor+put, floor+shm\n"
        for (i = 1; i <= k; i++)
            printf "  %-5d   %.2f %%   %.2f %%   %.2f %%      %.2f %%      %5.2f          %.2f %%, %.2f %%, %.2f %%, %.2f %%\n", i, q[i], fl[i], pu[i],
                sh[i], (fl[i] > 0 ? q[i] / fl[i] : 0), qx[i], fx[i], px[i], shx[i]
        if (base != "") {
            split(base, b, " "); split(basex, bx, " ")
            printf "the other build (BASE), in the same rounds:\n"
            printf "  round   base     floor    base / floor   demo / base   X server beside base\n"
            for (i = 1; i <= k; i++)
                printf "  %-5d   %.2f %%   %.2f %%   %5.2f          %5.2f         %.2f %%\n", i, b[i], fl[i],
                    (fl[i] > 0 ? b[i] / fl[i] : 0), (b[i] > 0 ? q[i] / b[i] : 0), bx[i]
            printf "base CPU:               %s (min / median / max)\n", spread(base)
            printf "base / floor:           %.2f (median over median)\n", (median(floor) > 0 ? median(base) / median(floor) : 0)
        }
        printf "demo CPU:               %s (min / median / max)\n", spread(quiet)
        printf "floor CPU:              %s\n", spread(floor)
        printf "floor+put CPU:          %s\n", spread(put)
        printf "floor+shm CPU:          %s\n", spread(shm)
        printf "demo / floor:           %.2f (median over median)   (target <= 1.5)\n", (median(floor) > 0 ? median(quiet) / median(floor) : 0)
        printf "floor+put / floor:      %.2f (median over median): what waking and one put a frame cost, nothing drawn\n", (median(floor) > 0 ? median(put) / median(floor) : 0)
        printf "floor+shm / floor:      %.2f (median over median): the same put through shared memory\n", (median(floor) > 0 ? median(shm) / median(floor) : 0)
        printf "X server CPU:           %s beside the demo, %s beside the floor, %s beside floor+put, %s beside floor+shm\n", spread(quietx), spread(floorx), spread(putx), spread(shmx)
        printf "  with the frame log:   demo %.2f %%\n", logged
        printf "no lines:               demo %.2f %%, X server %.2f %%   (target demo <= 0.1 %%)\n", idle, idlex
        printf "glyph pixels at the end: %d (the script is playing)\n", lit
    }' "$work/demo.log"
