#!/usr/bin/env bash
# Builds the benchmarks (Release) and times the editor windows on a full-size sample image,
# on Qt's offscreen platform. Extra arguments go to Google Benchmark, e.g. --benchmark_filter=Items
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
source scripts/setup.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVIK_BUILD_TESTS=OFF \
  -DTERVIK_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target tervik_bench
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/$build/xdg-runtime" \
  "$build/bench/tervik_bench" "$@"
