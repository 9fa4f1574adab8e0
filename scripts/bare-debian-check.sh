#!/usr/bin/env bash
# Runs the README's two commands on a bare Debian 12, each on a fresh minbase root made by debootstrap from
# the package archive this machine's apt uses, with git (as a machine the tree was cloned on has it) and a
# clone of this tree's last commit: `bash scripts/demo.sh` first, as root (run `demo`) and as a user who
# is not root and has sudo (run `demo-user`), each until the demo's window shows on an X server of this
# machine; then `bash scripts/test.sh` as root (run `test`), and `demo.sh` once more in the tree it built.
# Prints what ran, the window found, the counts of every ctest run and the times; exits 1 if a run failed.
# Usage: sudo scripts/bare-debian-check.sh [--keep] [--jobs N] [RUN...]
#   RUN: demo, demo-user, test (default: all three, in that order)
#   --keep leaves the roots and the logs and prints where they are; --jobs N builds and tests with N jobs
#   inside the roots (default: every core)
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
keep=""
jobs=""
runs=()
while [ $# -gt 0 ]; do
    case $1 in
        --keep) keep=yes ;;
        --jobs) jobs=${2:?--jobs needs a number}; shift ;;
        demo | demo-user | test) runs+=("$1") ;;
        *) echo "bare-debian-check: unknown argument '$1'" >&2; exit 2 ;;
    esac
    shift
done
[ ${#runs[@]} -gt 0 ] || runs=(demo demo-user test)
[ "$(id -u)" -eq 0 ] || { echo "bare-debian-check: debootstrap and chroot need root" >&2; exit 2; }
"$tree/scripts/setup.sh" bare-check

# The archive of the Debian 12 suite in apt's own configuration, as apt resolved it (sources.list and
# deb822 files alike).
mirror=$(apt-get indextargets --format '$(REPO_URI)' "Release: bookworm" "Identifier: Packages" | head -n 1)
[ -n "$mirror" ] || { echo "bare-debian-check: apt has no source for bookworm" >&2; exit 2; }

work=$(mktemp -d /var/tmp/kelvra-bare.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
    # The mounts lived in namespaces of their own, which ended with their runs: nothing is mounted under
    # the roots any more, and removing them cannot reach the machine's /dev or /proc.
    if [ -n "$keep" ]; then
        echo "The roots and the logs are kept in $work"
    elif ! findmnt -rno TARGET | grep -q "^$work/"; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# The X server the demo's window opens on, as a desktop session's would be; the roots reach it through its
# socket folder.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
exec 3>&-

started=$(date +%s)
echo "debootstrap --variant=minbase --include=git bookworm from $mirror"
debootstrap --variant=minbase --include=git bookworm "$work/base" "$mirror" > "$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; exit 1; }
echo "Root made in $(($(date +%s) - started)) s; each run starts from a copy of it"

# Certificates this machine's administrator added (/usr/local/share/ca-certificates: a network's own TLS
# proxy, say) go into the root too, as the network the root reaches is this machine's: update-ca-certificates
# takes them in when apt installs ca-certificates, and node, which reads only its own list, gets them
# through NODE_EXTRA_CA_CERTS. A machine without such certificates adds nothing.
extra_ca=""
if compgen -G "/usr/local/share/ca-certificates/*.crt" > /dev/null; then
    mkdir -p "$work/base/usr/local/share/ca-certificates" "$work/base/etc/ssl"
    cp /usr/local/share/ca-certificates/*.crt "$work/base/usr/local/share/ca-certificates/"
    cat /usr/local/share/ca-certificates/*.crt > "$work/base/etc/ssl/local-ca-certificates.pem"
    extra_ca=/etc/ssl/local-ca-certificates.pem
fi

# A clone, not a copy of the folder: only what is committed, no build tree.
commit=$(git -C "$tree" rev-parse HEAD)
[ -z "$(git -C "$tree" status --porcelain)" ] || echo "Note: uncommitted changes are not part of the check"

# fresh_root NAME USER: a copy of the bare root in $work/NAME with the clone in USER's home folder. A user
# other than root gets sudo, as the machine's administrator would give it; without a password, since
# nobody is there to type one.
fresh_root() {
    local root="$work/$1" user=$2 home=/root
    cp -a "$work/base" "$root" || return
    if [ "$user" != root ]; then
        home=/home/$user
        # The machine's own name resolves, as the installer makes it, so that sudo does not complain.
        chroot "$root" /bin/bash -euc "
            echo '127.0.1.1 $(hostname)' >> /etc/hosts
            apt-get update -qq
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo
            useradd --create-home --shell /bin/bash --groups sudo $user
            echo '$user ALL=(ALL) NOPASSWD: ALL' > /etc/sudoers.d/$user" > "$root.log" 2>&1 ||
            { tail -n 20 "$root.log"; return 1; }
    fi
    git clone --quiet --no-checkout "$tree" "$root$home/kelvra-demo" &&
        git -C "$root$home/kelvra-demo" checkout --quiet "$commit" &&
        chroot "$root" chown -R "$user:" "$home/kelvra-demo"
}

# in_root NAME USER COMMAND [DISPLAY]: runs COMMAND in the clone in $work/NAME as USER, in a login's plain
# environment (no locale set), with /proc, /sys and /dev mounted in a namespace of its own; with DISPLAY,
# also the X server's socket folder, and DISPLAY set. With --jobs, cmake's builds, nproc (which test.sh
# gives ctest) and OpenMP (the exporter's palettes) count that many jobs.
in_root() {
    local root="$work/$1" user=$2 home=/root x=${4:-} vars=()
    [ "$user" = root ] || home=/home/$user
    [ -z "$jobs" ] || vars+=(CMAKE_BUILD_PARALLEL_LEVEL="$jobs" OMP_NUM_THREADS="$jobs")
    [ -z "$x" ] || vars+=(DISPLAY="$x")
    [ -z "$extra_ca" ] || vars+=(NODE_EXTRA_CA_CERTS="$extra_ca")
    unshare --mount --propagation private -- /bin/bash -euc '
        root=$1 x=$2
        shift 2
        mount -t proc proc "$root/proc"
        mount -t sysfs sysfs "$root/sys"
        mount --bind /dev "$root/dev"
        mount --bind /dev/pts "$root/dev/pts"
        mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
        if [ -n "$x" ]; then
            mkdir -p "$root/tmp/.X11-unix"
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        fi
        exec chroot "$root" "$@"
    ' bare-root "$root" "$x" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${vars[@]}" \
        /bin/bash -c "cd ~/kelvra-demo && $3"
}

# demo_shows NAME USER: runs `bash scripts/demo.sh` in $work/NAME as USER until the demo's window shows
# on the X server, then ends it. Fails if demo.sh ends first or no window shows within an hour.
demo_shows() {
    local log="$work/$1-demo.log" since pid window=""
    since=$(date +%s)
    echo "Running as $2: cd ~/kelvra-demo && bash scripts/demo.sh"
    # In a process group of its own, which ends with the demo.
    set -m
    in_root "$1" "$2" "bash scripts/demo.sh" "$display" > "$log" 2>&1 &
    pid=$!
    set +m
    while kill -0 "$pid" 2> /dev/null && [ $(($(date +%s) - since)) -lt 3600 ]; do
        window=$(DISPLAY=$display xdotool search --onlyvisible --name Kelvra 2> /dev/null | head -n 1) && break
        sleep 2
    done
    if [ -n "$window" ]; then
        echo "  the window \"$(DISPLAY=$display xdotool getwindowname "$window")\" showed after $(($(date +%s) - since)) s"
        kill -- "-$pid"
        wait "$pid" 2> /dev/null || true
        return 0
    fi
    kill -- "-$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    echo "  no window showed in $(($(date +%s) - since)) s; the last lines of the log:"
    tail -n 30 "$log"
    return 1
}

# tests_pass NAME: runs `bash scripts/test.sh` in $work/NAME as root and prints the counts of its ctest runs.
tests_pass() {
    local log="$work/$1-test.log" since status=0
    since=$(date +%s)
    echo "Running as root: cd ~/kelvra-demo && bash scripts/test.sh"
    in_root "$1" root "bash scripts/test.sh" > "$log" 2>&1 || status=$?
    echo "  ctest runs (default, asan, fuzz):"
    grep -E '^[0-9]+% tests passed|^The following tests FAILED|^\s+[0-9]+ - .* \((Failed|Timeout|Not Run|SEGFAULT|Exception)\)' "$log" |
        sed 's/^/  /' || echo "    none finished"
    [ "$status" -eq 0 ] || { echo "  the last lines of the log:"; tail -n 30 "$log"; }
    echo "  test.sh took $(($(date +%s) - since)) s and exited with $status"
    return "$status"
}

failed=()
for run in "${runs[@]}"; do
    echo "== $run: a fresh root, the clone of $commit"
    since=$(date +%s)
    case $run in
        demo) fresh_root demo root && demo_shows demo root ;;
        demo-user) fresh_root demo-user kelvra && demo_shows demo-user kelvra ;;
        # The test command first, then the demo in the tree the tests built.
        test) fresh_root test root && tests_pass test && demo_shows test root ;;
    esac || failed+=("$run")
    echo "== $run took $(($(date +%s) - since)) s; $(du -sh "$work" | cut -f 1) on disk"
    # One built root at a time on the disk.
    [ -n "$keep" ] || rm -rf "${work:?}/$run"
done
[ ${#failed[@]} -eq 0 ] || { echo "Failed: ${failed[*]}"; exit 1; }
echo "Every run passed"
