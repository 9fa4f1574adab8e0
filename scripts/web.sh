#!/usr/bin/env bash
# Builds the web player into build/web/ (kelvra.mjs, kelvra.wasm, kelvra-show.mjs, kelvra.d.ts, index.html,
# package.json): Debian's emscripten, and the libraries the engine links built as static WebAssembly from
# Debian's own source packages, kept in build/web-deps/ so that a second run builds only the engine.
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
# archives, as deb-src. Its index lives in build/web-deps/apt, so the system's apt set-up is left as it is.
apt_dir=$deps/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
apt_index_ready=""
apt_source_index() {
    [ -n "$apt_index_ready" ] && return
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    # One-line entries ("deb URI suite components") and deb822 stanzas ("Types: deb") alike.
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    apt-get "${apt_opts[@]}" update -qq
    apt_index_ready=yes
}

# The Debian version of the library a package of this machine was built from, so that the WebAssembly
# build draws what the native one does: the installed one where there is one, else the newest.
source_version() { # binary-package source-package
    dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

# fetch_source SOURCE-PACKAGE BINARY-PACKAGE: unpacks the source package (with Debian's patches applied) into
# build/web-deps/src/SOURCE-VERSION and prints that folder.
fetch_source() {
    local name=$1 version
    version=$(source_version "$2")
    local folder=$deps/src/$name-${version:-latest}
    if [ ! -f "$folder/.unpacked" ]; then
        apt_source_index >&2
        rm -rf "$folder" "$deps/download/$name"
        mkdir -p "$deps/download/$name/unpacked"
        (cd "$deps/download/$name" &&
            apt-get "${apt_opts[@]}" source --download-only -qq "$name${version:+=$version}" >&2 &&
            dpkg-source --no-check -x ./*.dsc unpacked/tree >&2)
        mkdir -p "$deps/src"
        mv "$deps/download/$name/unpacked/tree" "$folder"
        rm -rf "$deps/download/$name"
        touch "$folder/.unpacked"
    fi
    echo "$folder"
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
    (cd "$deps/build/$name" &&
        emconfigure "$source/configure" --prefix="$prefix" --host=i686-pc-linux-gnu --build=x86_64-pc-linux-gnu --disable-shared \
            --enable-static "$@" && emmake make -j "$jobs" && emmake make install) \
        >"$deps/build-$name.log" 2>&1 || { tail -30 "$deps/build-$name.log"; exit 1; }
    echo "$wanted" >"$stamp"
}

# The letters' layout: FriBiDi for the order of mixed directions.
fribidi=$(fetch_source fribidi libfribidi-dev)
build_configure fribidi "$fribidi" --disable-deprecated

# The engine and the web module over these libraries, into build/web/.
cmake --preset web >"$deps/configure-web.log" 2>&1 || { tail -30 "$deps/configure-web.log"; exit 1; }
cmake --build --preset web -j "$jobs"
gzip -9c build/web/kelvra.wasm | wc -c | awk '{ printf "build/web/kelvra.wasm: %d bytes gzip-compressed\n", $1 }'
