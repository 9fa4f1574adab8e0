#!/usr/bin/env bash
# The real demo's frame rate under Xvfb, from its own frame log (the Qt logging category kelvra.frames,
# one "frame NANOSECONDS" line a tick): the built-in show playing by itself in a loop, so that frames never
# idle, measured over some seconds once it runs.
#   fixed   --rate 30: 30.00 frames a second, though the screen's rate is 60;
#   screen  no --rate: the screen's refresh rate, 60.00 on Xvfb.
# The rate is the slope of a least-squares line through the frames' times, so that a late first or last
# frame does not move it; every interval is also checked to be one period, give or take the timer's
# milliseconds, so that a rate made up of skipped and doubled frames does not pass.
# Usage: rate_e2e.sh fixed|screen DEMO_BINARY FONT_BMP
source "$(dirname "$0")/lib.sh"
mode=$1
demo=$2
cp "$3" "$work/Font.bmp"
seconds=6

case $mode in
fixed) options=(--loop --rate 30) expected=30.00 ;;
screen) options=(--loop) expected=60.00 ;;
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
        rate = sti / stt
        worst = 0
        for (i = 1; i < n; i++) { off = (t[i] - t[i - 1]) * rate - 1; if (off < 0) off = -off; if (off > worst) worst = off }
        printf "%.2f %d %.1f %.3f\n", rate, n, (t[n - 1] - t[0]) * 1000, worst
    }' "$work/demo.log")
read -r fps frames span worst <<< "$measured"
[ "$fps" != none ] || fail "fewer than two frames logged"
echo "measured: $fps frames a second, $frames frames over $span ms; the worst interval is off a period by" \
    "$worst of one"
[ "$fps" = "$expected" ] || fail "the demo ran at $fps frames a second, not $expected"
# A tick fires a millisecond or a few after its deadline, a fraction of a period; a skipped frame is a
# whole period off, and a late one followed by one on time half a period or more.
awk -v w="$worst" 'BEGIN { exit !(w < 0.5) }' || fail "an interval was off its period by $worst of one"
echo "PASS: ${options[*]} paces the demo at $fps frames a second in its frame log"
