#!/bin/sh
# Builds the fuzzing harness (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes for the given number of seconds
# (default 60), starting from the documents of the test cases.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${TREXL_FUZZ_BUILD:-build-fuzz}
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREXL_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_trexl >/dev/null
corpus=$build/corpus
python3 fuzz/make_corpus.py "$corpus"
mkdir -p "$build/findings"
# Absolute: each input runs in a directory of its own.
findings=$(cd "$build/findings" && pwd)
# A fatal condition ends an input as it ends the program's run, without
# unwinding through the library: leaks are found too. The fuzzing runs in a
# child process that is replaced when an input exhausts its memory limit.
started=$(mktemp)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizer.supp \
  "$build/fuzz/fuzz_trexl" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
    -rss_limit_mb=1024 -malloc_limit_mb=512 -fork=1 -ignore_ooms=1 -close_fd_mask=2 -artifact_prefix="$findings/" "$corpus"
# In fork mode a seed input that fails is written out but does not stop
# the run: what this run wrote there is a failure too.
found=$(find "$findings" -type f -newer "$started" ! -name 'oom-*')
rm -f "$started"
if [ -n "$found" ]; then
  echo "fuzzing found inputs that fail (run $build/fuzz/fuzz_trexl on each to see why):" >&2
  echo "$found" >&2
  exit 1
fi
