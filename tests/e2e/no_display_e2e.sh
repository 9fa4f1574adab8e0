#!/usr/bin/env bash
# Starts the real demo where no display can be reached: with no DISPLAY or WAYLAND_DISPLAY at all, and
# with a DISPLAY no X server answers. Either way it ends with status 1 and says in one line how to give it
# a display, rather than aborting with Qt's advice to reinstall.
# Usage: no_display_e2e.sh DEMO_BINARY
source "$(dirname "$0")/lib.sh"
demo=$(realpath "$1")

# Runs the demo with the environment given and checks its status and message; NAME says which case.
check() {
    local name=$1 status=0
    shift
    # An empty runtime folder, so that Qt's Wayland plugin finds no compositor's socket by default.
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@" \
        "$demo") > "$work/out" 2> "$work/err" || status=$?
    local problem=""
    [ "$status" -eq 1 ] || problem="exit status $status, not 1"
    for word in DISPLAY WAYLAND_DISPLAY "-platform offscreen"; do
        grep -qF -- "$word" "$work/err" || problem="$problem; the message does not name $word"
    done
    ! grep -q "Reinstalling" "$work/err" || problem="$problem; Qt's advice to reinstall is still printed"
    # The one line the guide shows, without Qt's warnings of a plugin that could not connect or load.
    [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q "^kelvra-demo: error: no display" "$work/err" ||
        problem="$problem; more on stderr than the one message"
    [ -z "$problem" ] || fail "($name) ${problem#; }: $(cat "$work/err")"
}

check "no display at all"
check "a display nobody answers" DISPLAY=:1999
