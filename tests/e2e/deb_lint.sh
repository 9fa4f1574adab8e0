#!/usr/bin/env bash
# The Debian packages as a Debian maintainer and a software centre see them: lintian at every level of tag
# on the demo's package and the library's two (its shared-library checks among them), and AppStream's
# validator on the tree the demo's package installs. Any tag or issue fails.
# Usage: deb_lint.sh PACKAGE_DIR VERSION (the newest kelvra-demo_*.deb, libkelvraMAJOR_*.deb and
# libkelvra-dev_*.deb in it are checked; the library's package is named for the major version of VERSION)
source "$(dirname "$0")/lib.sh"
version=$2 major=${2%%.*}
runtime=libkelvra$major
for name in kelvra-demo $runtime libkelvra-dev; do
    package=$(ls -t "$1"/${name}_*.deb | head -n 1) || fail "no $name package in $1"
    # lintian warns on stderr when run as root, as it is in a bare root; the tags go to stdout.
    tags=$(lintian -E -I --pedantic --fail-on error,warning,info,pedantic,experimental "$package") ||
        fail "lintian on $name:"$'\n'"$tags"
    [ -z "$tags" ] || fail "lintian on $name:"$'\n'"$tags"
done
deb=$(ls -t "$1"/kelvra-demo_*.deb | head -n 1)

# The library tells its users' packages what to depend on: a symbols file, and a shlibs file beside it.
library=$(ls -t "$1"/${runtime}_*.deb | head -n 1)
dpkg-deb -I "$library" symbols | grep -q "^libkelvra.so.$major $runtime " || fail "$runtime has no symbols file"
[ "$(dpkg-deb -I "$library" shlibs)" = "libkelvra $major $runtime (>= $(dpkg-deb -f "$library" Version))" ] ||
    fail "$runtime's shlibs file is \"$(dpkg-deb -I "$library" shlibs)\""

# The split Debian makes: the run-time package holds the library alone, the development package what a
# program is built with (the link, headers, CMake and pkg-config files) and the interface's manual page.
contents() { dpkg-deb -c "$(ls -t "$1"/$2_*.deb | head -n 1)" | awk '$1 !~ /^d/ { print $6 }' | sort; }
lib=./usr/lib/$(cc -print-multiarch)
expected=$(printf '%s\n' $lib/libkelvra.so.$major $lib/libkelvra.so.$version ./usr/share/doc/$runtime/changelog.gz \
    ./usr/share/doc/$runtime/copyright | sort)
[ "$(contents "$1" $runtime)" = "$expected" ] || fail "$runtime holds"$'\n'"$(contents "$1" $runtime)"
doc=./usr/share/doc/libkelvra-dev
expected=$(printf '%s\n' ./usr/include/kelvra/kelvra.h ./usr/include/kelvra/kelvra.hpp $lib/libkelvra.so \
    $lib/cmake/Kelvra/KelvraConfig.cmake $lib/cmake/Kelvra/KelvraConfigVersion.cmake \
    $lib/cmake/Kelvra/KelvraTargets.cmake $lib/cmake/Kelvra/KelvraTargets-relwithdebinfo.cmake \
    $lib/pkgconfig/kelvra.pc ./usr/share/man/man3/libkelvra.3.gz $doc/changelog.gz $doc/copyright \
    $doc/examples/CMakeLists.txt $doc/examples/png_frames.cpp $doc/examples/sdl_play.c | sort)
[ "$(contents "$1" libkelvra-dev)" = "$expected" ] ||
    fail "libkelvra-dev holds"$'\n'"$(contents "$1" libkelvra-dev)"$'\n'"instead of"$'\n'"$expected"

# The tree check also finds the menu entry that the metadata names as its launcher.
dpkg-deb -x "$deb" "$work/root"
report=$(appstreamcli validate-tree --pedantic --no-net --strict "$work/root") ||
    fail "appstreamcli:"$'\n'"$report"
! grep -Eq '^\s*[EWIP]: ' <<< "$report" || fail "appstreamcli:"$'\n'"$report"
echo "PASS: lintian finds nothing in kelvra-demo, $runtime and libkelvra-dev, which hold what they should; appstreamcli nothing in $(basename "$deb")"
