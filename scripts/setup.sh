#!/usr/bin/env bash
# Installs the Debian packages a task needs (only those missing) and builds the project: the programs alone
# for the demo (preset demo), everything with the tests and benchmarks for the tests (preset default).
# Usage: scripts/setup.sh demo|test|bare-check   (bare-check: the tools of scripts/bare-debian-check.sh only)
set -euo pipefail
cd "$(dirname "$0")/.."

# The demo's window plugins for X11 and the offscreen platform come with qt6-base-dev's libqt6gui6;
# Wayland's is qt6-wayland. qt6-svg-dev renders the window's icon; libtomlplusplus-dev reads scene files.
# kelvra-render writes WebP (libwebp-dev), PNG frames (libdeflate-dev), GIF (libgif-dev) with libimagequant's
# palettes, found through pkg-config (pkgconf), as is xcb (libxcb1-dev), which the demo presents through on X11;
# the pacing floor's shared-memory put, built with everything, needs xcb's MIT-SHM binding (libxcb-shm0-dev).
# Scenes in TrueType and OpenType fonts are rendered with FreeType (libfreetype-dev) and found by family
# through fontconfig (libfontconfig-dev); fontstrip's tests and the shipped strip use DejaVu (fonts-dejavu-core).
# MP4, WebM and MOV are written through FFmpeg's libraries (libavformat-dev, libavcodec-dev); a video's
# sound is resampled by libswresample-dev, its pictures scaled and converted by libswscale-dev (which the
# tests also convert the decoded videos back to RGB with). Lines in fonts are set by libraqm (libraqm-dev,
# which brings HarfBuzz's libharfbuzz-dev and FriBiDi's libfribidi-dev): shaping and bidi; their letters
# are grapheme clusters by utf8proc (libutf8proc-dev) and their rows broken by the Unicode line-breaking
# rules of libunibreak (libunibreak-dev).
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev libgl-dev qt6-wayland fonts-dejavu-core
                libtomlplusplus-dev libwebp-dev libgif-dev libdeflate-dev libimagequant-dev pkgconf libxcb1-dev
                libfreetype-dev libfontconfig-dev libavformat-dev libavcodec-dev libswscale-dev
                libswresample-dev libxcb-shm0-dev libutf8proc-dev libraqm-dev libharfbuzz-dev libfribidi-dev
                libunibreak-dev)
# The package test needs file (cpack's Debian generator), dpkg-dev (dpkg-shlibdeps), lintian, appstream
# and desktop-file-utils (the validators); the accessibility test a D-Bus session with the AT-SPI bus;
# the Wayland test weston; the exporter's benchmark reads a WebP's length with webp's webpinfo; the
# window tests tell the window that another application took the focus through Qt's platform interface
# (qt6-base-private-dev). The library's examples are built against SDL2 (libsdl2-dev) and libpng
# (libpng-dev); the scenes in Chinese and Japanese are drawn in WenQuanYi Micro Hei (fonts-wqy-microhei).
# scripts/check-format.sh compares the changed lines with git (git) and clang-format
# (clang-format), and the test of the checks makes small git trees of its own. The typesetting tests set
# Hebrew, Arabic and Devanagari in Noto (fonts-noto-core) and emoji in Noto Color Emoji
# (fonts-noto-color-emoji). The library guide's Python example is run as it stands by its test (python3).
test_packages=(libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick x11-utils libbenchmark-dev
               libsdl2-dev libpng-dev clang libclang-rt-14-dev file dpkg-dev lintian appstream
               desktop-file-utils dbus-daemon at-spi2-core weston webp qt6-base-private-dev
               fonts-wqy-microhei fonts-noto-core fonts-noto-color-emoji clang-format git python3)
# The video tests make their footage and sounds with libavfilter's test sources (libavfilter-dev); the
# video benchmark runs FFmpeg's own program (ffmpeg) beside kelvra-render for the same jobs.
test_packages+=(libavfilter-dev ffmpeg)
# The web player's browser tests run in Debian's Chromium (chromium), driven by playwright-core from npm:
# Debian's npm, unless the installed node brings its own (which then conflicts with Debian's).
test_packages+=(chromium)
command -v npm >/dev/null || test_packages+=(npm)
# The bare-root check makes roots and clones (it builds inside the roots) and looks for the demo's window
# on an X server of its own.
bare_check_packages=(debootstrap git xvfb xdotool)

packages=("${build_packages[@]}")
[ "${1:-demo}" = test ] && packages+=("${test_packages[@]}")
[ "${1:-demo}" = bare-check ] && packages=("${bare_check_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    # Through env: sudo clears the environment it is started in, and apt's package scripts would ask.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-demo}" = bare-check ] && exit 0
# The demo's build leaves out the tests and the benchmarks, so that it needs the build packages alone.
# Both presets build into build/default and each sets both switches, so either may follow the other.
preset=default
[ "${1:-demo}" = demo ] && preset=demo
cmake --preset "$preset"
cmake --build --preset "$preset"
