# What the end-to-end tests share: a private Xvfb, the demo started in a scratch working directory,
# clicks with xdotool and pixel counts of screenshots with ImageMagick. Source it; it sets $work.
set -euo pipefail
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/demo.log" ] && cat "$work/demo.log"
    exit 1
}

# Starts Xvfb on a free display, which it writes to the descriptor we give it, with a screen of SIZE
# (default 1024x768); sets $xvfb_pid.
start_xvfb() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$work/display")"
}

# Starts the demo BINARY in working directory DIR, with the ARGUMENTS after them, and waits for its window;
# sets $window and $demo_pid. launch_demo leaves the focus where it is, start_demo gives it to the demo.
launch_demo() {
    local binary
    binary=$(realpath "$1")
    (cd "$2" && exec "$binary" "${@:3}") > "$work/demo.log" 2>&1 &
    demo_pid=$!
    pids+=("$demo_pid")
    window=$(find_window "Kelvra") || fail "the demo's window did not appear"
}
start_demo() {
    launch_demo "$@"
    focus "$window"
}

# Opens another application's window at the screen's left edge, clear of the demo's, and gives it the
# focus: from then on the demo is not the active application. Sets $other.
focus_other() {
    xmessage -geometry +0+500 "another application" 2> /dev/null &
    pids+=($!)
    other=$(find_window xmessage) || fail "the other application's window did not appear"
    focus "$other"
}

# Fails unless the focus is on the other application's window.
expect_other_focused() {
    [ "$(xdotool getwindowfocus)" = "$other" ] || fail "the focus left the other application: $1"
}

# Waits up to 20 s for a visible window whose name contains NAME and prints its id.
find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

# Without a window manager nobody hands out focus: give it, as a click on the window would.
focus() { xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1"; }

# Clicks at (X, Y) in the demo's window: "Создать" is at (8, 376), 75 × 25; "Добавить следующую строку"
# at (192, 376), 177 × 25.
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click_create() { click_at 45 388; }
click_add() { click_at 280 388; }

# Takes a shot of the demo's window into $work/shot.png.
shoot() { import -window "$window" "$work/shot.png"; }

# Counts pixels that are not black in the drawing area (16,16, 673 × 345) of the last shot.
lit() {
    convert "$work/shot.png" -crop 673x345+16+16 +repage -fill white +opaque black \
        -format '%[fx:round(mean*w*h)]' info:
}
