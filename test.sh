#!/usr/bin/env bash
# Builds and runs every test: a Debug build, a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded number of runs.
# Installs the Debian packages it needs when they are missing.
#
# The tests leave much of the machine idle while they wait on their simulated chargers, so
# the next stage's build runs beside them at the lowest priority: the sanitizer build beside
# the Debug tests, the fuzz build beside the sanitizer tests.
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

# A build started in the background; `finish_build` waits for it and shows its output.
background=
background_log=
start_build() {
  background_log=$1
  shift
  mkdir -p "$(dirname "$background_log")"
  # In a process group of its own, so that it can be stopped with every compiler it runs.
  setsid nice -n 19 "$@" > "$background_log" 2>&1 &
  background=$!
}
finish_build() {
  local status=0
  wait "$background" || status=$?
  background=
  grep -v '^\[[0-9]*/[0-9]*\] ' "$background_log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$background_log"
    echo "The build failed (its whole output: $background_log)"
    exit "$status"
  fi
}
stop_background() {
  if [ -n "$background" ]; then
    kill -- "-$background" 2>/dev/null || true
    wait "$background" 2>/dev/null || true
  fi
}
trap stop_background EXIT

stage "Debug build"
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug -j "$jobs"

stage "AddressSanitizer and UndefinedBehaviorSanitizer build, beside the Debug tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
start_build build/asan-build.log cmake --build build/asan -j "$jobs"

stage "Debug tests"
ctest --test-dir build/debug -j "$jobs" --timeout 300

stage "AddressSanitizer and UndefinedBehaviorSanitizer build, the rest"
finish_build

stage "Fuzz build, beside the AddressSanitizer and UndefinedBehaviorSanitizer tests"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTOREL_FUZZ=ON -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF
start_build build/fuzz-build.log cmake --build build/fuzz -j "$jobs"

stage "AddressSanitizer and UndefinedBehaviorSanitizer tests"
ctest --test-dir build/asan -j "$jobs" --timeout 300

stage "Fuzz build, the rest"
finish_build

stage "Fuzz targets"
scripts/run-fuzzers.sh "$top" "$top/build/fuzz/fuzz" "${VANTOREL_FUZZ_RUNS:-20000}"
stage "Done"
