#!/usr/bin/env bash
# One version everywhere a user or a packager reads it: the header's macros, kelvra_version(), the shared
# object's file name and SONAME (the major version), kelvra.pc, the CMake package, the manual page, the
# Debian packages (the library's named for the major version) and their changelog, and the programs'
# --version.
# Usage: versions_agree.sh BUILD_DIR PACKAGE_DIR KELVRA_RENDER
source "$(dirname "$0")/../e2e/lib.sh"
build=$1 packages=$2 render=$3
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --component library > /dev/null
cmake --install "$build" --prefix "$prefix" --component development > /dev/null

header="$prefix/include/kelvra/kelvra.h"
macro() { sed -n "s/^#define KELVRA_VERSION_$1 \([0-9]*\)$/\1/p" "$header"; }
version="$(macro MAJOR).$(macro MINOR).$(macro PATCH)" major=$(macro MAJOR)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the header's macros give \"$version\""

agree() { [ "$2" = "$version" ] || fail "$1 says \"$2\", the header $version"; }
libdir=$(dirname "$(find "$prefix" -name "libkelvra.so.$version")") || fail "no libkelvra.so.$version installed"
[ -n "$libdir" ] || fail "no libkelvra.so.$version installed: $(find "$prefix" -name 'libkelvra.so*')"
soname=$(readelf -d "$libdir/libkelvra.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libkelvra.so.$major" ] || fail "the SONAME is \"$soname\", not libkelvra.so.$major"
agree "kelvra_version()" "$(python3 -c 'import ctypes, sys
lib = ctypes.CDLL(sys.argv[1]); lib.kelvra_version.restype = ctypes.c_char_p
print(lib.kelvra_version().decode())' "$libdir/libkelvra.so.$version")"
agree kelvra.pc "$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion kelvra)"
agree KelvraConfigVersion.cmake \
    "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$libdir/cmake/Kelvra/KelvraConfigVersion.cmake")"
agree "libkelvra(3)" "$(zcat "$prefix/share/man/man3/libkelvra.3.gz" | sed -n 's/^\.TH LIBKELVRA 3 [^ ]* "libkelvra \([^"]*\)".*/\1/p')"
agree "kelvra-render --version" "$("$render" --version | awk '{ print $2 }')"
agree "the changelog" "$(sed -n '1s/^kelvra-demo (\([^)]*\)).*/\1/p' "$(dirname "$0")/../../packaging/changelog")"
for name in kelvra-demo libkelvra$major libkelvra-dev; do
    deb=$(ls -t "$packages"/${name}_*.deb 2> /dev/null | head -n 1)
    [ -n "$deb" ] || fail "no $name package in $packages: $(ls "$packages")"
    agree "$name's package" "$(dpkg-deb -f "$deb" Version)"
done
echo "PASS: $version everywhere; SONAME libkelvra.so.$major, package libkelvra$major"
