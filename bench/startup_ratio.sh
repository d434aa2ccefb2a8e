#!/usr/bin/env bash
# Start-up benchmark (not a test): the time from process start to the main window shown, for
# the suite against a bare Qt main window started the same way, over several runs.
#
# Both programs carry the same start-up probe, which ends the event loop on its first turn
# after the main window has been shown, so each run measures process start, start-up,
# window shown and process end. The suite runs in one working directory throughout: the
# first run installs the embedded files and the bundle and is not counted; every counted run
# copies them again and unpacks the bundle, as every start does. The probe also reports the
# peak resident memory of the process once the window is shown; its median is compared the
# same way.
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

# One run: prints its wall time in microseconds and its peak resident memory in kB; fails
# unless the window was shown.
one_run() {
  local program=$1 out start end rss
  start=$(date +%s%N)
  out=$(cd "$sandbox/start" && "$program" 2>/dev/null)
  end=$(date +%s%N)
  if ! grep -q '^PROBE shown' <<<"$out"; then
    echo "no window shown by $program" >&2
    return 1
  fi
  rss=$(sed -n 's/^PROBE maxrss=//p' <<<"$out")
  echo "$(( (end - start) / 1000 )) ${rss:-0}"
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

one_run "$suite" >/dev/null   # first start: installs into the working directory
one_run "$bare" >/dev/null
suite_times=()
bare_times=()
suite_rss=()
bare_rss=()
for _ in $(seq "$runs"); do
  run=$(one_run "$suite")
  read -r t m <<<"$run"
  suite_times+=("$t")
  suite_rss+=("$m")
  run=$(one_run "$bare")
  read -r t m <<<"$run"
  bare_times+=("$t")
  bare_rss+=("$m")
done

suite_median=$(printf '%s\n' "${suite_times[@]}" | median)
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
suite_rss_median=$(printf '%s\n' "${suite_rss[@]}" | median)
bare_rss_median=$(printf '%s\n' "${bare_rss[@]}" | median)
echo "platform: $QT_QPA_PLATFORM, runs: $runs each"
echo "suite start to window shown, median: $((suite_median / 1000)) ms  (runs: ${suite_times[*]} us)"
echo "bare Qt window, median:              $((bare_median / 1000)) ms  (runs: ${bare_times[*]} us)"
awk -v s="$suite_median" -v b="$bare_median" 'BEGIN { printf "ratio suite / bare: %.2f (goal at most 1.3)\n", s / b }'
echo "suite peak resident memory, median: ${suite_rss_median} kB  (runs: ${suite_rss[*]} kB)"
echo "bare Qt window peak, median:        ${bare_rss_median} kB  (runs: ${bare_rss[*]} kB)"
awk -v s="$suite_rss_median" -v b="$bare_rss_median" 'BEGIN { if (b > 0) printf "memory ratio suite / bare: %.2f (goal at most 1.3)\n", s / b }'
