#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh test), builds the bench preset (Release, baseline x86-64, no
# -march=native) and runs the benchmarks; the output ends with the summary tables: each draw and the
# full-script frame beside SDL2 and beside memset/memcpy, with the ratios, and the growth with the number
# of lines. Arguments go to kelvra-bench (default: 3 repetitions, the summary keeping the fastest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset bench
cmake --build --preset bench --target kelvra-bench
[ $# -gt 0 ] || set -- --benchmark_repetitions=3
exec build/bench/bench/kelvra-bench "$@"
