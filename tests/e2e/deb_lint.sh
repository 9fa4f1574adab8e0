#!/usr/bin/env bash
# The demo's Debian package as a Debian maintainer and a software centre see it: lintian at every level of
# tag, and AppStream's validator on the tree the package installs. Any tag or issue fails.
# Usage: deb_lint.sh PACKAGE_DIR (the newest kelvra-demo_*.deb in it is checked)
source "$(dirname "$0")/lib.sh"
deb=$(ls -t "$1"/kelvra-demo_*.deb | head -n 1) || fail "no kelvra-demo package in $1"

# lintian warns on stderr when run as root, as it is in a bare root; the tags go to stdout.
tags=$(lintian -E -I --pedantic --fail-on error,warning,info,pedantic,experimental "$deb") ||
    fail "lintian:"$'\n'"$tags"
[ -z "$tags" ] || fail "lintian:"$'\n'"$tags"

# The tree check also finds the menu entry that the metadata names as its launcher.
dpkg-deb -x "$deb" "$work/root"
report=$(appstreamcli validate-tree --pedantic --no-net --strict "$work/root") ||
    fail "appstreamcli:"$'\n'"$report"
! grep -Eq '^\s*[EWIP]: ' <<< "$report" || fail "appstreamcli:"$'\n'"$report"
echo "PASS: lintian and appstreamcli find nothing in $(basename "$deb")"
