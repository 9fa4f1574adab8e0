#!/usr/bin/env bash
# Installs what is missing (test tools included), builds, and runs every test; non-zero if any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
ctest --preset default -j "$(nproc)"
