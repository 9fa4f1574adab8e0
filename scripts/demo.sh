#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo where its Font.bmp lies.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh demo
cd build/default
exec ./kelvra-demo
