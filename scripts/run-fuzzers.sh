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
  if (cd "$work" && "$target" -runs="$runs" -max_total_time="${VANTOREL_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=0 corpus > "$work/log" 2>&1); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz_$name FAILED:"
    tail -n 60 "$work/log"
  fi
  rm -rf "$work"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
