#!/usr/bin/env bash
# Runs the README's test command on a bare Debian 12: a minbase root made by debootstrap from the package
# archive this machine's apt uses, a clone of this tree's last commit copied in, `bash scripts/test.sh` run
# there as root. Prints what ran, the counts of every ctest run and the time; exits with the command's status.
# Usage: sudo scripts/bare-debian-check.sh [--keep]   (--keep leaves the root and prints where it is)
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
keep=${1:-}
[ "$(id -u)" -eq 0 ] || { echo "bare-debian-check: debootstrap and chroot need root" >&2; exit 2; }
"$tree/scripts/setup.sh" bare-check

# The archive of the Debian 12 suite in apt's own configuration, as apt resolved it (sources.list and
# deb822 files alike).
mirror=$(apt-get indextargets --format '$(REPO_URI)' "Release: bookworm" "Identifier: Packages" | head -n 1)
[ -n "$mirror" ] || { echo "bare-debian-check: apt has no source for bookworm" >&2; exit 2; }

work=$(mktemp -d /var/tmp/kelvra-bare.XXXXXX)
root="$work/root"
log="$work/test.log"
cleanup() {
    # The mounts lived in a namespace of their own, which ended with the run: nothing is mounted under the
    # root any more, and removing it cannot reach the machine's /dev or /proc.
    if [ "$keep" = --keep ]; then
        echo "The root and the log are kept in $work"
    elif ! findmnt -rno TARGET | grep -q "^$work/"; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT

started=$(date +%s)
echo "debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; exit 1; }
made=$(date +%s)

# A clone, not a copy of the folder: only what is committed, no build tree.
commit=$(git -C "$tree" rev-parse HEAD)
[ -z "$(git -C "$tree" status --porcelain)" ] || echo "Note: uncommitted changes are not part of the check"
git clone --quiet --no-checkout "$tree" "$root/root/kelvra-demo"
git -C "$root/root/kelvra-demo" checkout --quiet "$commit"
echo "Clone of $commit in /root/kelvra-demo"

# The command as a user on a fresh machine runs it: as root, in a login's plain environment (no locale set).
echo "Running: cd /root/kelvra-demo && bash scripts/test.sh"
status=0
unshare --mount --propagation private -- /bin/bash -euc '
    root=$1
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    exec env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        chroot "$root" /bin/bash -c "cd /root/kelvra-demo && bash scripts/test.sh"
' bare-root "$root" > "$log" 2>&1 || status=$?
ended=$(date +%s)

echo "ctest runs (default, asan, fuzz):"
grep -E '^[0-9]+% tests passed|^The following tests FAILED|^\s+[0-9]+ - .* \((Failed|Timeout|Not Run|SEGFAULT|Exception)\)' "$log" ||
    echo "  none finished"
[ "$status" -eq 0 ] || { echo "The last lines of the log:"; tail -n 30 "$log"; }
echo "Root made in $((made - started)) s; the test command took $((ended - made)) s and exited with $status"
exit "$status"
