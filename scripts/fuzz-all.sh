#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (30 unless told), all at once, each on a copy of its seeds,
# its regressions and its kept corpus. Fails on any crash, sanitizer report, leaked file
# descriptor or broken promise, printing the input that failed. First it checks that a failure
# is seen at all: the names target, told to, must fail on the input made to fail.
set -uo pipefail
cd "$(dirname "$(realpath "$0")")/.."
seconds=${1:-30}
scripts/fuzz-build.sh >/dev/null || { echo "The fuzz targets did not build."; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Five frames of where a block was allocated: enough to find it, and a third of the cost of
# the thirty by default in runs that allocate every list of the image anew.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=5 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

printf 'tervik: fail on purpose' > "$work/fail-on-purpose"
if TERVIK_FUZZ_SELF_CHECK=1 build/fuzz/fuzz/fuzz_names "$work/fail-on-purpose" >"$work/self-check.log" 2>&1; then
  echo "The fuzz step cannot fail: the input made to fail passed."
  exit 1
fi
grep -q "a promise broke" "$work/self-check.log" || { cat "$work/self-check.log"; exit 1; }
echo "The fuzz step fails when a target fails (checked)."

targets=$(sed -n 's/^set(TERVIK_FUZZ_TARGETS //p; s/^    \([a-z_ ]*\))$/\1/p' fuzz/targets.cmake)
pids=()
for target in $targets; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  for from in fuzz/seeds/$target fuzz/regressions/$target fuzz/corpus/$target; do
    [ -d "$from" ] && find "$from" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$work/$target/corpus/" \;
  done
  args=(-max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096
    -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1)
  [ -f "fuzz/dict/$target.dict" ] && args+=(-dict="$PWD/fuzz/dict/$target.dict")
  (cd "$work/$target" && "$OLDPWD/build/fuzz/fuzz/fuzz_$target" "${args[@]}" "$work/$target/corpus" \
     >"$work/$target.log" 2>&1; echo $? >"$work/$target.status") &
  pids+=($!)
done
wait "${pids[@]}"

failed=0
for target in $targets; do
  # TERVIK_FUZZ_KEEP=1 keeps what the runs found in fuzz/corpus/TARGET.
  if [ "${TERVIK_FUZZ_KEEP:-}" = 1 ]; then
    mkdir -p "fuzz/corpus/$target"
    cp -n "$work/$target/corpus/"* "fuzz/corpus/$target/" 2>/dev/null || true
  fi
  status=$(cat "$work/$target.status")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  cov=$(grep -o 'cov: [0-9]*' "$work/$target.log" | tail -1)
  if [ "$status" = 0 ]; then
    echo "fuzz_$target: ${execs:-?} runs, ${cov:-cov: ?}, nothing found"
    continue
  fi
  failed=1
  echo "fuzz_$target FAILED (exit $status):"
  grep -E "ERROR|promise broke|SUMMARY|leak|WARNING" "$work/$target.log" | head -20 ||
    tail -5 "$work/$target.log"
  for input in "$work/$target/artifacts/"*; do
    [ -f "$input" ] || continue
    mkdir -p fuzz/failed
    cp "$input" "fuzz/failed/$target-$(basename "$input")"
    echo "  the input (kept in fuzz/failed/$target-$(basename "$input")):"
    od -A d -t x1z -v "$input" | head -20
  done
done
exit $failed
