#!/usr/bin/env bash
# Builds and runs every test: a Debug build, a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded number of runs.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
started=$SECONDS

scripts/ensure-packages.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

stage() {
  echo "== $1 (at $((SECONDS - started)) s)"
}

stage "Debug build"
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug -j "$jobs"

stage "Debug tests"
ctest --test-dir build/debug -j "$jobs" --timeout 300

stage "AddressSanitizer and UndefinedBehaviorSanitizer build"
# Line tables are all the sanitizers' reports need (-g1): the build takes less time.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"

stage "AddressSanitizer and UndefinedBehaviorSanitizer tests"
ctest --test-dir build/asan -j "$jobs" --timeout 300

stage "Fuzz build"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTOREL_FUZZ=ON -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF
cmake --build build/fuzz -j "$jobs" --target vantorel_fuzzers

stage "Fuzz targets"
scripts/run-fuzzers.sh "$top" "$top/build/fuzz/fuzz" "${VANTOREL_FUZZ_RUNS:-20000}"
stage "Done"
