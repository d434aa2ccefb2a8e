#!/usr/bin/env bash
# Start-up benchmark (not a test): the time from process start to the main window shown, for
# the suite against a bare Qt main window started the same way, over several runs.
#
# Both programs carry the same start-up probe, which ends the event loop on its first turn
# after the main window has been shown, so each run measures process start, start-up,
# window shown and process end. The suite runs in one working directory throughout: the
# first run installs the embedded files and the bundle and is not counted; every counted run
# copies them again and unpacks the bundle, as every start does.
#
# Usage: bench/startup_ratio.sh [runs]      (default 15)
# Environment: BUILD_DIR (default build/bench-startup, a Release build made here; relative
#              to the source tree or absolute),
#              QT_QPA_PLATFORM (default offscreen; e.g. run under xvfb-run with xcb).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=${BUILD_DIR:-build/bench-startup}
# A relative BUILD_DIR is taken from the source tree; an absolute one stands as it is.
case $build in
  /*) ;;
  *) build=$(pwd)/$build ;;
esac
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=ON \
        -DVANTOREL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target vantorel_suite_probe startup_bare_window >/dev/null
suite=$build/tests/app/vantorel_suite_probe
bare=$build/tests/app/startup_bare_window

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home/.local/share" "$sandbox/home/.config" "$sandbox/home/.cache" \
         "$sandbox/runtime" "$sandbox/start/Vantorel_Suite_Files"
chmod 700 "$sandbox/runtime"
printf '# start-up benchmark\nautomatic_updates false\n' \
    > "$sandbox/start/Vantorel_Suite_Files/config.txt"
export HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/home/.local/share" \
       XDG_CONFIG_HOME="$sandbox/home/.config" XDG_CACHE_HOME="$sandbox/home/.cache" \
       XDG_RUNTIME_DIR="$sandbox/runtime"

# One run: prints its wall time in microseconds; fails unless the window was shown.
one_run() {
  local program=$1 out start end
  start=$(date +%s%N)
  out=$(cd "$sandbox/start" && "$program" 2>/dev/null)
  end=$(date +%s%N)
  if ! grep -q '^PROBE shown' <<<"$out"; then
    echo "no window shown by $program" >&2
    return 1
  fi
  echo $(( (end - start) / 1000 ))
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

one_run "$suite" >/dev/null   # first start: installs into the working directory
one_run "$bare" >/dev/null
suite_times=()
bare_times=()
for _ in $(seq "$runs"); do
  suite_times+=("$(one_run "$suite")")
  bare_times+=("$(one_run "$bare")")
done

suite_median=$(printf '%s\n' "${suite_times[@]}" | median)
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
echo "platform: $QT_QPA_PLATFORM, runs: $runs each"
echo "suite start to window shown, median: $((suite_median / 1000)) ms  (runs: ${suite_times[*]} us)"
echo "bare Qt window, median:              $((bare_median / 1000)) ms  (runs: ${bare_times[*]} us)"
awk -v s="$suite_median" -v b="$bare_median" 'BEGIN { printf "ratio suite / bare: %.2f (goal below 1.5)\n", s / b }'
