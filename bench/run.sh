#!/bin/sh
# The benchmark: an optimised build of trexl and the baseline, generated
# documents of 1, 10 and 100 MB (or the sizes given), and the comparison.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" --target trexl trexl_baseline >/dev/null
work=${TREXL_BENCH_DIR:-/tmp/trexl-bench}
mkdir -p "$work"
python3 bench/run.py build-bench "$work" "$@"
