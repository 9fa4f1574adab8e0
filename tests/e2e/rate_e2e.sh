#!/usr/bin/env bash
# The real demo's frame rate under Xvfb, from its own frame log (the Qt logging category kelvra.frames,
# one "frame NANOSECONDS" line a tick): the built-in show playing by itself in a loop, so that frames never
# idle, measured over some seconds once it runs.
#   fixed   --rate 30: 30.00 frames a second, though the screen's rate is 60;
#   screen  no --rate: the screen's refresh rate, 60.00 on Xvfb.
# The rate is the slope of a least-squares line through the frames' times, so that a late first or last
# frame does not move it, and the median interval is checked to be one period, so that a rate made up of
# skipped and doubled frames does not pass. Both hold within 2 %: on a loaded machine a frame now and
# then comes late or is skipped, which moves neither by that much, while the wrong rate (60 for 30, or
# the reverse) is off by half or double.
# Usage: rate_e2e.sh fixed|screen DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
mode=$1
demo=$2
cp "$3" "$work/Font.bmp"
seconds=6

case $mode in
fixed) options=(--loop --rate 30) expected=30 ;;
screen) options=(--loop) expected=60 ;;
*) fail "unknown mode $mode" ;;
esac

start_xvfb
export QT_LOGGING_RULES="kelvra.frames.debug=true"
start_demo "$demo" "$work" "${options[@]}"
# The first second holds the start: the window mapped, the font loaded.
sleep 1
first=$(grep -c '^kelvra.frames: frame ' "$work/demo.log" || true)
sleep "$seconds"
kill -0 "$demo_pid" || fail "the demo exited"

measured=$(awk -v first="$first" '
    /^kelvra.frames: frame / { if (++f > first) t[n++] = $3 / 1e9 }
    END {
        if (n < 2) { print "none"; exit }
        for (i = 0; i < n; i++) { st += t[i]; si += i }
        mt = st / n; mi = si / n
        for (i = 0; i < n; i++) { sti += (t[i] - mt) * (i - mi); stt += (t[i] - mt) ^ 2 }
        printf "%.2f %d %.1f\n", sti / stt, n, (t[n - 1] - t[0]) * 1000
    }' "$work/demo.log")
read -r fps frames span <<< "$measured"
median=$(awk -v first="$first" '
    /^kelvra.frames: frame / { if (++f > first) { t = $3 / 1e6; if (f > first + 1) printf "%.3f\n", t - last; last = t } }' \
    "$work/demo.log" | sort -n | awk '{ d[n++] = $1 } END { if (n) printf "%.2f\n", d[int(n / 2)] }')
[ "$fps" != none ] || fail "fewer than two frames logged"
echo "measured: $fps frames a second, $frames frames over $span ms; median interval $median ms"
awk -v r="$fps" -v e="$expected" 'BEGIN { exit !(r > e * 0.98 && r < e * 1.02) }' ||
    fail "the demo ran at $fps frames a second, not $expected"
awk -v m="$median" -v e="$expected" 'BEGIN { exit !(m * e > 980 && m * e < 1020) }' ||
    fail "the median interval is $median ms, not a period of $expected a second"
echo "PASS: ${options[*]} paces the demo at $fps frames a second in its frame log"
