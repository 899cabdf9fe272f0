#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build/fuzz.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTERVIK_FUZZ=ON >/dev/null
cmake --build build/fuzz
