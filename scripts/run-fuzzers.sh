#!/usr/bin/env bash
# Runs every built fuzz target for a bounded number of runs on a copy of its seed corpus.
# Usage: run-fuzzers.sh <source dir> <fuzz build dir> <runs>
set -euo pipefail
src=$1
bin=$2
runs=$3
passed=0
failed=0
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$src/tests/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
shopt -s nullglob

# Each target runs in its own folder, all of them side by side; their reports are printed in
# order once every one has ended.
works=()
names=()
for target in "$bin"/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  if [ -d "$src/fuzz/corpus/$name" ]; then
    cp -r "$src/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  fi
  if [ -f "$src/fuzz/corpus/$name.list" ]; then
    while IFS= read -r rel; do
      [ -n "$rel" ] || continue
      case "$rel" in \#*) continue ;; esac
      for f in $src/$rel; do
        [ -f "$f" ] && cp "$f" "$work/corpus/$(echo "$rel" | tr '/' '_')_$(basename "$f")"
      done
    done < "$src/fuzz/corpus/$name.list"
  fi
  echo "-- fuzz_$name: $runs runs on $(ls "$work/corpus" | wc -l) seed(s)"
  (
    cd "$work"
    if "$target" -runs="$runs" -max_total_time="${VANTOREL_FUZZ_SECONDS:-30}" -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=0 corpus > log 2>&1; then
      echo 0 > rc
    else
      echo 1 > rc
    fi
  ) &
  works+=("$work")
  names+=("$name")
done
wait
for i in "${!works[@]}"; do
  work=${works[$i]}
  if [ "$(cat "$work/rc" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz_${names[$i]} FAILED:"
    tail -n 60 "$work/log"
  fi
  rm -rf "$work"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
