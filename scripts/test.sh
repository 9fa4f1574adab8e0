#!/usr/bin/env bash
# Installs what is missing (test tools included), builds, and runs every test; non-zero if any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
ctest --preset default -j "$(nproc)"

# Under AddressSanitizer and UndefinedBehaviorSanitizer: the unit and window tests, and the soak of the
# window, whose end LeakSanitizer checks.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -L 'unit|window|soak' -j "$(nproc)"

# Under ThreadSanitizer: the library's tests, eight shows on eight threads among them.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"

# The BMP loader's fuzz target (clang and libFuzzer), for a bounded time.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
