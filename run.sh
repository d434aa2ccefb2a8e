#!/usr/bin/env bash
# Builds the suite and starts it with one simulated charger attached (port COM7).
# VANTOREL_NO_SIMULATED_CHARGER=1 starts it without the simulated charger.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"
if [ "${VANTOREL_NO_SIMULATED_CHARGER:-0}" = 1 ]; then
  exec build/release/app/vantorel_suite "$@"
fi
exec scripts/simulated-charger.sh run --uploader build/release/simulator/bootlink_sim -- \
    build/release/app/vantorel_suite "$@"
