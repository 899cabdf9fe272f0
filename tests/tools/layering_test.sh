#!/usr/bin/env bash
# The rooms of src/ and what each may include: a room includes itself and the rooms below it,
# never one above; a window or an editor includes only its own folder of its kind; only app/
# includes an editor. Usage: layering_test.sh SOURCE-FOLDER
set -uo pipefail
src=${1:?the src folder}
declare -A allowed=(
  [core]="core"
  [cli]="cli core"
  [session]="session core"
  [prompts]="prompts core"
  [widgets]="widgets prompts session core"
  [windows]="windows widgets prompts session core"
  [editors]="editors widgets prompts session core"
  [desktop]="desktop windows widgets prompts session core"
  [app]="app desktop editors windows widgets prompts session core"
)
failures=0
for room in "${!allowed[@]}"; do
  [ -d "$src/$room" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p' <<<"$line")
    if ! grep -qw "$target" <<<"${allowed[$room]}"; then
      echo "FAILED: $file includes $target/, above $room/"
      failures=$((failures + 1))
    fi
    # Windows and editors: only their own folder of their kind.
    if [ "$target" = "$room" ] && { [ "$room" = windows ] || [ "$room" = editors ]; }; then
      own=$(sed -n "s|^$src/$room/\([a-z_]*\)/.*|\1|p" <<<"$file")
      theirs=$(sed -n "s/.*#include \"$room\/\([a-z_]*\)\/.*/\1/p" <<<"$line")
      if [ -n "$own" ] && [ "$own" != "$theirs" ]; then
        echo "FAILED: $file includes $room/$theirs/, another $room folder"
        failures=$((failures + 1))
      fi
    fi
  done < <(grep -rn '#include "[a-z_]*/' "$src/$room" --include=*.h --include=*.cpp | sed 's/:[0-9]*:/:/')
done
# Every room is known: a new folder is placed on purpose.
for folder in "$src"/*/; do
  room=$(basename "$folder")
  if [ -z "${allowed[$room]+x}" ]; then
    echo "FAILED: src/$room/ is no room this test knows; say what it may include"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "every include points down"
