#!/usr/bin/env bash
# Refreshes the README's pictures in docs/: the desktop with the tree, and each editor on the
# sample image (the enemy editor once per page). Runs on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
source scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tervik-sample tervik-screenshots
"$build/tervik-sample" --force "$build/screenshot-sample.smc"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/$build/xdg-runtime" \
  "$build/tervik-screenshots" "$build/screenshot-sample.smc" docs
echo "Pictures written to docs/"
