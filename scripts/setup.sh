#!/usr/bin/env bash
# Installs the Debian packages a task needs (only those missing) and builds the project.
# Usage: scripts/setup.sh demo|test
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev qt6-qpa-plugins fonts-dejavu-core pkgconf libxcb1-dev)
test_packages=(libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick x11-utils libbenchmark-dev
               libsdl2-dev clang libclang-rt-14-dev dpkg-dev desktop-file-utils weston qt6-wayland)

packages=("${build_packages[@]}")
[ "${1:-demo}" = test ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default
