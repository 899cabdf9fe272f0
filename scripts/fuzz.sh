#!/usr/bin/env bash
# Runs one fuzz target for longer: scripts/fuzz.sh TARGET [SECONDS] (60 unless told). What it
# finds that is new is kept in fuzz/corpus/TARGET; a crash is saved as fuzz/crash-TARGET-* and
# belongs, once fixed, in fuzz/regressions/TARGET.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
source scripts/setup.sh
target=${1:?"which target? one of: $(sed -n 's/^set(TERVIK_FUZZ_TARGETS //p;' fuzz/targets.cmake | tr -d ')') ..."}
seconds=${2:-60}
scripts/fuzz-build.sh
mkdir -p "fuzz/corpus/$target"
args=(-max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096
  -artifact_prefix="$PWD/fuzz/crash-$target-" -print_final_stats=1)
[ -f "fuzz/dict/$target.dict" ] && args+=(-dict="$PWD/fuzz/dict/$target.dict")
# The kept corpus first (where new finds go), then the seeds and the regressions that exist.
folders=("$PWD/fuzz/corpus/$target")
for folder in "$PWD/fuzz/seeds/$target" "$PWD/fuzz/regressions/$target"; do
  [ -d "$folder" ] && folders+=("$folder")
done
# Five frames of where a block was allocated (see fuzz-all.sh).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=5 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build/fuzz/fuzz/fuzz_$target" "${args[@]}" "${folders[@]}"
