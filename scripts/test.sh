#!/bin/sh
# Builds trexl twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test against both builds, and
# fuzzes the converter for a minute.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTREXL_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure

# A short fuzzing run over the whole converter.
TREXL_FUZZ_BUILD=build-fuzz-smoke sh fuzz/run.sh 60
