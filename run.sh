#!/usr/bin/env bash
# Builds the suite and starts it. Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"
exec build/release/app/vantorel_suite "$@"
