#!/usr/bin/env bash
# Builds the benchmarks (Release) and times the editor windows on a full-size sample image,
# on Qt's offscreen platform. Extra arguments go to Google Benchmark, e.g. --benchmark_filter=Items
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
source scripts/setup.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVIK_BUILD_TESTS=OFF \
  -DTERVIK_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target tervik_bench tervik_core_bench tervik-cli tervik-sample tervik \
  tervik_start_bench tervik_bare_window
"$build/bench/tervik_core_bench" "$@"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/$build/xdg-runtime" \
  "$build/bench/tervik_bench" "$@"

# Whole commands: the median of repeated runs of the executable.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tervik-sample" "$work/reference.smc"
cp "$work/reference.smc" "$work/image.smc"
printf '\x77' | dd of="$work/image.smc" bs=1 seek=$((1415144 + 33 - 1)) conv=notrunc status=none
median_ms() { # command...: runs it 21 times, prints the median wall time in milliseconds
  local times=() i start end
  for i in $(seq 21); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 11p | awk '{printf "%.1f ms", $1 / 1000}'
}
echo "tervik-cli diff of two full-size images: $(median_ms "$build/tervik-cli" diff "$work/reference.smc" "$work/image.smc")"
"$build/tervik-cli" export "$work/reference.smc" --output "$work/all.json"
echo "tervik-cli export of all four tables (JSON): $(median_ms "$build/tervik-cli" export "$work/reference.smc" --output "$work/out.json")"
echo "tervik-cli import of a full export (JSON, all tables): $(median_ms "$build/tervik-cli" import "$work/reference.smc" "$work/all.json")"
cp "$work/reference.smc" "$work/long.smc"
"$build/bench/tervik_core_bench" --write-history "$work/long.smc" 100000
echo "tervik-cli history | head, 100,000 steps: $(median_ms sh -c "\"$build/tervik-cli\" history \"$work/long.smc\" | head")"
echo "tervik-cli undo, 100,000 steps: $(median_ms "$build/tervik-cli" undo "$work/long.smc")"

# The cold start, against a bare Qt window with a menu and a tree built alike.
XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" \
  "$build/bench/tervik_start_bench" "$build/tervik" "$build/bench/tervik_bare_window" "$work/reference.smc"
