#!/usr/bin/env bash
# Unpacks the demo's Debian package, checks what it holds and declares, then starts the unpacked demo as
# its menu entry says under Xvfb, clicks "Создать" with xdotool and looks for glyphs on screenshots.
# Usage: deb_e2e.sh PACKAGE_DIR (the newest kelvra-demo_*.deb in it is tested)
source "$(dirname "$0")/lib.sh"
deb=$(ls -t "$1"/kelvra-demo_*.deb | head -n 1) || fail "no kelvra-demo package in $1"
root="$work/root"

[ "$(dpkg-deb -f "$deb" Package)" = kelvra-demo ] || fail "the package is not named kelvra-demo"
# Linked libraries come from dpkg-shlibdeps, and the X11 platform plugin with one of them; the Wayland
# plugin is only recommended, so that a package for X11 alone installs without it.
depends=$(dpkg-deb -f "$deb" Depends)
names() { grep -Eq "(^|, )$1( |,|$)" <<< "$2"; }
xcb_package=$(dpkg -S 'qt6/plugins/platforms/libqxcb.so' | cut -d: -f1)
for p in libqt6widgets6 libqt6gui6 libqt6core6 "$xcb_package"; do
    names "$p" "$depends" || fail "Depends does not name $p: $depends"
done
! names qt6-qpa-plugins "$depends" || fail "Depends names qt6-qpa-plugins, which holds no plugin the demo uses"
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = qt6-wayland ] || fail "Recommends is \"$recommends\", not qt6-wayland"

id=org.example.kelvra_demo
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/fontstrip ./usr/bin/kelvra-demo ./usr/bin/kelvra-render \
    ./usr/share/applications/$id.desktop \
    ./usr/share/doc/kelvra-demo/changelog.gz ./usr/share/doc/kelvra-demo/copyright \
    ./usr/share/icons/hicolor/scalable/apps/kelvra-demo.svg ./usr/share/kelvra-demo/Font.bmp \
    ./usr/share/man/man1/fontstrip.1.gz ./usr/share/man/man1/kelvra-demo.1.gz \
    ./usr/share/man/man1/kelvra-render.1.gz \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/lib/x86_64-linux-gnu/kelvra-demo/kelvra-video.so | sort)
[ "$files" = "$expected" ] || fail "the package holds"$'\n'"$files"$'\n'"instead of"$'\n'"$expected"

dpkg-deb -x "$deb" "$root"
entry="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
key() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(key Exec)
path=$(key Path)
icon=$(key Icon)
# The entry names the installed places, which lie under the scratch folder once unpacked.
[[ "$exec_line" = /* && "$path" = /* ]] || fail "Exec=$exec_line and Path=$path must be absolute"
program="$root${exec_line%% *}"
[ -x "$program" ] || fail "Exec=$exec_line is not the unpacked binary"
[ -f "$root$path/Font.bmp" ] || fail "Path=$path does not hold Font.bmp"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not the packaged icon"

# Started as a menu would: in the entry's working directory, with no copy of Font.bmp by the test.
start_xvfb
start_demo "$program" "$root$path"
click_create
for _ in $(seq 60); do
    sleep 0.1
    shoot
    n=$(lit)
    [ "$n" -gt 50 ] && break
done
[ "$n" -gt 50 ] || fail "no glyphs in the drawing area after \"Создать\" ($n lit)"
kill -0 "$demo_pid" || fail "the demo exited"
echo "PASS: the package kelvra-demo ($depends) runs from its menu entry; $n glyph pixels after \"Создать\""
