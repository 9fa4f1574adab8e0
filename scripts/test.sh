#!/usr/bin/env bash
# Installs what is missing (test tools included), builds, and runs every test; non-zero if any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
# The tree's own rules before its tests: the layers' includes and the changed lines' layout.
scripts/check-includes.sh
scripts/check-format.sh
ctest --preset default -j "$(nproc)"

# The web player: built by emscripten (its libraries kept in build/web-deps between runs), its module's
# tests in node and its browser tests in Chromium, both against the native library's frames (frame_sums of
# the default build).
bash scripts/web.sh
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error && node --test module.test.mjs browser.test.mjs)

# Under AddressSanitizer and UndefinedBehaviorSanitizer: the unit and window tests, and the soak of the
# window, whose end LeakSanitizer checks.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -L 'unit|window|soak' -j "$(nproc)"

# Under ThreadSanitizer: the library's tests, eight shows on eight threads among them.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"

# Every fuzz target (clang and libFuzzer): the BMP loader, the scene reader and the library's shows, each
# for a bounded time, some two and a half minutes in all.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
