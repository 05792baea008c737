#!/usr/bin/env bash
# `make fuzz`: runs each libFuzzer program of build/fuzz for FUZZ_SECONDS
# (60 by default) from its seed corpus in fuzz/corpus, and reports its
# speed and what it found. New inputs go to build/fuzz/corpus/<target>, so
# the seeds stay as they are; an input that made a target fail is written
# to build/fuzz/findings/ and the script fails.
# Usage: fuzz.sh [seconds [target...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

mkdir -p build/fuzz/findings
failed=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  log=build/fuzz/$target.log
  # Leaks are looked for by the tests' own runs; a big picture may take up
  # to 1 GiB of frame, and a graph gets 20 s before it counts as a hang.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    SDL_VIDEODRIVER=dummy "build/fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    status=ok
  else
    status=FOUND
    failed=1
  fi
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log")
  rate=$(awk -v s="$seconds" -v r="${runs:-0}" 'BEGIN {printf "%.0f", r / s}')
  printf '%-18s %s: %s runs, about %s a second, corpus %s files, %s\n' "$target" "$status" "${runs:-?}" "$rate" \
    "$(ls "$corpus" | wc -l)" "$(du -sh "$corpus" | cut -f1)"
  [ "$status" == ok ] || tail -40 "$log"
done
exit $failed
