#!/usr/bin/env bash
# Builds the web player into build/web/ (kelvra.mjs, kelvra.wasm, kelvra-show.mjs, kelvra-player.mjs,
# kelvra.d.ts, index.html, package.json): Debian's emscripten, and the libraries the engine links built as
# static WebAssembly from Debian's own source packages, kept in build/web-deps/ so that a second run builds
# only the engine.
# Usage: scripts/web.sh
set -euo pipefail
# A failure inside $(...) stops the script too (a source package that cannot be fetched).
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
jobs=${KELVRA_WEB_JOBS:-3}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# emscripten and its tools; dpkg-dev unpacks the source packages (dpkg-source), xz-utils their tarballs.
packages=(emscripten nodejs cmake ninja-build dpkg-dev xz-utils gzip)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# emcc finds Debian's acorn and terser through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# The source packages come through apt with a source list of our own, made from the system's: the same
# Debian archives (those signed with Debian's archive key, or at a .../debian* address; other
# repositories seldom carry sources), as deb-src. Its index lives in build/web-deps/apt, so the system's
# apt set-up is left as it is.
apt_dir=$deps/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
# Updated once a run (the stamp names the run: the callers are subshells, which share its $$).
apt_source_index() {
    [ -f "$apt_dir/updated.$$" ] && return
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    # One-line entries ("deb URI suite components") and deb822 stanzas ("Types: deb") alike.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's|^[[:space:]]*deb[[:space:]]\(.*/debian[-a-z]*/\{0,1\}[[:space:]]\)|deb-src \1|p' "$f" >>"$apt_dir/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -q debian-archive-keyring "$f" || continue
        sed 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    # The next release's sources too, for a library whose bookworm source the archive no longer serves
    # (fetch_source's "newer").
    local archive
    archive=$(sed -n 's|^URIs:[[:space:]]*\([^[:space:]]*/debian\)/\{0,1\}$|\1|p' "$apt_dir"/sources.list.d/*.sources 2>/dev/null | head -1)
    [ -n "$archive" ] || archive=$(sed -n 's|^deb-src[[:space:]]\{1,\}\([^[:space:]]*/debian\)/\{0,1\}[[:space:]].*|\1|p' "$apt_dir/sources.list" | head -1)
    if [ -n "$archive" ]; then
        printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$archive" >"$apt_dir/sources.list.d/newer.sources"
    fi
    apt-get "${apt_opts[@]}" update -qq
    rm -f "$apt_dir"/updated.*
    touch "$apt_dir/updated.$$"
}

# The Debian version of the library a package of this machine was built from, so that the WebAssembly
# build draws what the native one does: the installed one where there is one, else the newest.
source_version() { # binary-package
    dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

# fetch_source SOURCE-PACKAGE BINARY-PACKAGE [newer]: unpacks the source package (with Debian's patches
# applied) into build/web-deps/src/SOURCE-VERSION and prints that folder. With "newer", a version the
# archive can no longer serve gives way to the newest it has.
fetch_source() {
    local name=$1 version newest
    version=$(source_version "$2")
    # A newer one fetched on an earlier run serves again.
    local fetched=""
    [ "${3:-}" = newer ] && fetched=$(find "$deps/src" -maxdepth 2 -path "*/$name-*/.unpacked" 2>/dev/null | sort -V | tail -1)
    if [ -n "$fetched" ] && [ ! -f "$deps/src/$name-$version/.unpacked" ]; then
        dirname "$fetched"
        return
    fi
    if [ "${3:-}" = newer ] && [ ! -f "$deps/src/$name-$version/.unpacked" ] && ! download_source "$name" "$version"; then
        newest=$(apt-cache "${apt_opts[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -V | tail -1)
        echo "The archive has no $name $version any more: building $newest" >&2
        version=$newest
        rm -rf "$deps/download/$name"
    fi
    local folder=$deps/src/$name-${version:-latest}
    if [ ! -f "$folder/.unpacked" ]; then
        ls "$deps/download/$name"/*.dsc >/dev/null 2>&1 || download_source "$name" "$version" ||
            { echo "Cannot fetch the source of $name $version" >&2; exit 1; }
        (cd "$deps/download/$name" && dpkg-source --no-check -x ./*.dsc unpacked/tree >&2)
        mkdir -p "$deps/src"
        rm -rf "$folder"
        mv "$deps/download/$name/unpacked/tree" "$folder"
        rm -rf "$deps/download/$name"
        touch "$folder/.unpacked"
    fi
    echo "$folder"
}

# download_source SOURCE-PACKAGE VERSION: the source package's files into build/web-deps/download/NAME.
download_source() {
    apt_source_index >&2
    rm -rf "$deps/download/$1"
    mkdir -p "$deps/download/$1/unpacked"
    (cd "$deps/download/$1" && apt-get "${apt_opts[@]}" source --download-only -qq "$1${2:+=$2}" >&2)
}

# build_cmake NAME SOURCE-FOLDER CMAKE-OPTIONS...: a static WebAssembly build installed into the prefix,
# skipped when the same source was built with the same options before.
build_cmake() {
    local name=$1 source=$2
    shift 2
    local stamp=$prefix/.built-$name
    local wanted
    wanted="$(basename "$source") $*"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && return
    echo "Building $name for WebAssembly"
    rm -rf "$deps/build/$name"
    emcmake cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" \
        >"$deps/build-$name.log" 2>&1 || { tail -30 "$deps/build-$name.log"; exit 1; }
    cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 ||
        { tail -30 "$deps/build-$name.log"; exit 1; }
    cmake --install "$deps/build/$name" >>"$deps/build-$name.log" 2>&1
    echo "$wanted" >"$stamp"
}

mkdir -p "$prefix/include" "$prefix/lib"

freetype=$(fetch_source freetype libfreetype6)
build_cmake freetype "$freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# HarfBuzz over that FreeType; its find module does not look in a prefix under the toolchain file, so the
# library and headers are named.
harfbuzz=$(fetch_source harfbuzz libharfbuzz0b)
build_cmake harfbuzz "$harfbuzz" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"

utf8proc=$(fetch_source utf8proc libutf8proc-dev)
build_cmake utf8proc "$utf8proc" -DUTF8PROC_ENABLE_TESTING=OFF

# toml++ is used as headers alone; its install gives them with its CMake package.
tomlplusplus=$(fetch_source tomlplusplus libtomlplusplus-dev)
build_cmake tomlplusplus "$tomlplusplus" -DBUILD_EXAMPLES=OFF -DBUILD_TESTS=OFF

# build_sources NAME FOLDER FLAGS...: a library whose Makefile.am lists its sources and headers, compiled
# here file by file (it ships no configure script), with a pkg-config file of its own.
build_sources() {
    local name=$1 folder=$2
    shift 2
    local stamp=$prefix/.built-$name wanted
    wanted="$(basename "$(dirname "$folder")") $*"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && return
    echo "Building $name for WebAssembly"
    local build=$deps/build/$name version
    # The upstream version: the folder's name less the package's name and Debian's revision.
    version=$(basename "$(dirname "$folder")")
    version=${version#"$name"-}
    version=${version%-*}
    rm -rf "$build"
    mkdir -p "$build" "$prefix/include" "$prefix/lib/pkgconfig"
    # The names after "<name>_la_SOURCES =" and "include_HEADERS =", across continued lines.
    listed() { sed -n "/^$1 *=/,/[^\\]\$/p" "$folder/Makefile.am" | sed 's/.*=//; s/\\//' | tr -s ' \t' '\n' | grep .; }
    local objects=()
    for source in $(listed "${name}_la_SOURCES"); do
        emcc -O3 "$@" -c "$folder/$source" -o "$build/${source%.c}.o" 2>>"$deps/build-$name.log" ||
            { tail -30 "$deps/build-$name.log"; exit 1; }
        objects+=("$build/${source%.c}.o")
    done
    [ ${#objects[@]} -gt 0 ] || { echo "$folder/Makefile.am lists no sources of $name" >&2; exit 1; }
    emar rcs "$prefix/lib/$name.a" "${objects[@]}"
    for header in $(listed include_HEADERS); do cp "$folder/$header" "$prefix/include/"; done
    printf 'prefix=%s\nName: %s\nDescription: %s\nVersion: %s\nLibs: -L${prefix}/lib -l%s\nCflags: -I${prefix}/include\n' \
        "$prefix" "$name" "$name" "$version" "${name#lib}" \
        >"$prefix/lib/pkgconfig/$name.pc"
    echo "$wanted" >"$stamp"
}

# build_configure NAME SOURCE-FOLDER CONFIGURE-OPTIONS...: as build_cmake, for a library built with its
# configure script.
build_configure() {
    local name=$1 source=$2
    shift 2
    local stamp=$prefix/.built-$name
    local wanted
    wanted="$(basename "$source") $*"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && return
    echo "Building $name for WebAssembly"
    rm -rf "$deps/build/$name"
    mkdir -p "$deps/build/$name"
    # The build files as the tarball has them: Debian's patches leave some newer than what they were made
    # from, and the autotools that would make them again are not needed.
    local keep=(ACLOCAL=true AUTOCONF=true AUTOMAKE=true AUTOHEADER=true)
    (cd "$deps/build/$name" &&
        emconfigure "$source/configure" --prefix="$prefix" --host=i686-pc-linux-gnu --build=x86_64-pc-linux-gnu --disable-shared \
            --enable-static "$@" && emmake make -j "$jobs" "${keep[@]}" && emmake make install "${keep[@]}") \
        >"$deps/build-$name.log" 2>&1 || { tail -30 "$deps/build-$name.log"; exit 1; }
    echo "$wanted" >"$stamp"
}

# The letters' layout: FriBiDi for the order of mixed directions, libraqm over it and HarfBuzz to set
# texts, libunibreak for where rows may break (bookworm's source of it is gone from the archive: the next
# release's).
fribidi=$(fetch_source fribidi libfribidi-dev)
build_configure fribidi "$fribidi" --disable-deprecated
raqm=$(fetch_source raqm libraqm-dev)
# emconfigure points pkg-config at emscripten's own folder: the libraries' flags are given; clang finds
# faults in raqm's tables that GCC does not, which its -Werror would make fatal.
build_configure raqm "$raqm" --disable-gtk-doc CFLAGS="-O3 -Wno-error" \
    FREETYPE_CFLAGS="-I$prefix/include/freetype2" FREETYPE_LIBS="-L$prefix/lib -lfreetype" \
    HARFBUZZ_CFLAGS="-I$prefix/include/harfbuzz" HARFBUZZ_LIBS="-L$prefix/lib -lharfbuzz" \
    FRIBIDI_CFLAGS="-I$prefix/include/fribidi" FRIBIDI_LIBS="-L$prefix/lib -lfribidi"
libunibreak=$(fetch_source libunibreak libunibreak-dev newer)
build_sources libunibreak "$libunibreak/src" -std=c99

# The engine and the web module over these libraries, into build/web/.
cmake --preset web >"$deps/configure-web.log" 2>&1 || { tail -30 "$deps/configure-web.log"; exit 1; }
cmake --build --preset web -j "$jobs"
gzip -9c build/web/kelvra.wasm | wc -c | awk '{ printf "build/web/kelvra.wasm: %d bytes gzip-compressed\n", $1 }'
