#!/usr/bin/env bash
# Reload latency of --watch: from the save of a scene file to the first frame drawn with the new scene,
# over RUNS saves, under Xvfb; prints the minimum, median and maximum. Each save writes the new text under
# another name and renames it over the scene, as most editors do. The first frame is the demo's own log
# line (Qt logging category kelvra.scene), stamped by Qt's message pattern in milliseconds. With
# "unfocused", another application has the focus throughout, as the editor that saves would.
# Usage: bench/reload.sh [RUNS] [focused|unfocused]   (RUNS default 20, focused by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
focus=${2:-focused}
[[ $focus = focused || $focus = unfocused ]] || { echo "usage: $0 [RUNS] [focused|unfocused]" >&2; exit 2; }

cd "$root"
cmake --preset default > /dev/null
cmake --build --preset default --target kelvra-demo > /dev/null

source "$root/tests/e2e/lib.sh"
cp "$root/assets/Font.bmp" "$work/Font.bmp"
scene() { printf '[[line]]\nx = 16\ny = 0\ntext = "%s"\neffect = "typewriter"\nat = 0\n' "$1"; }
scene "run 0" > "$work/scene.toml"
start_xvfb
export QT_LOGGING_RULES="kelvra.scene.debug=true"
export QT_MESSAGE_PATTERN="%{time yyyy-MM-dd hh:mm:ss.zzz} %{category}: %{message}"
start_demo "$root/build/default/kelvra-demo" "$work" --scene scene.toml --watch --autoplay
[ "$focus" = unfocused ] && focus_other
sleep 1

reloads() { grep -c 'kelvra.scene: first frame of the reloaded scene' "$work/demo.log" || true; }
latencies=()
for run in $(seq "$runs"); do
    scene "run $run" > "$work/.scene.toml.new"
    saved=$(date +%s%3N)
    mv "$work/.scene.toml.new" "$work/scene.toml"
    for _ in $(seq 200); do [ "$(reloads)" -ge "$run" ] && break; sleep 0.01; done
    [ "$(reloads)" -ge "$run" ] || fail "save $run was not reloaded"
    stamp=$(grep 'first frame of the reloaded scene' "$work/demo.log" | sed -n "${run}p" | cut -c1-23)
    latencies+=($(($(date -d "$stamp" +%s%3N) - saved)))
    sleep 0.3
done
[ "$focus" = unfocused ] && expect_other_focused "during the saves"
printf '%s\n' "${latencies[@]}" | sort -n | awk '
    { v[NR] = $1 }
    END { printf "reload latency over %d saves, '"$focus"': min %d ms, median %d ms, max %d ms\n", NR, v[1],
                 NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
