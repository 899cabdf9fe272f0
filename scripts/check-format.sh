#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says; prints what it would change.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "Formatting: ${#files[@]} files as .clang-format says"
