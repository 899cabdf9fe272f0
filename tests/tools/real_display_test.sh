#!/usr/bin/env bash
# The real program on a real X server (Xvfb), driven by real input events (xdotool): opened from
# the command line on an image whose name starts with "-" and is not UTF-8, the PSI editor opened
# from the tree with two clicks, a name typed, Apply Changes clicked, then Ctrl+Z; the file's
# bytes are checked after each. Skips (exit 77) only where no X server can be started.
# Usage: real_display_test.sh PATH-TO-tervik PATH-TO-tervik-sample
set -uo pipefail
tervik=$1
sample=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: Xvfb or xdotool is not installed"
  exit 77
fi
display=""
for n in $(seq 91 120); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  if [ -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
if [ -z "$display" ]; then
  echo "skipped: no X server could be started"
  exit 77
fi
export DISPLAY=$display
# The X server, whatever platform the other tests run on.
export QT_QPA_PLATFORM=xcb
# Under AddressSanitizer: libxkbcommon-x11 hands strndup a string shorter than the length it
# gives, which ASan's strndup check reports inside that library, not in this program.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}intercept_strndup=0"

image="$work/-caf$(printf '\xe9').smc"
"$sample" "$image" || exit 1
# The PSI name table's third entry: RomPosition 1412987 + 2 * 25, file offset one less.
entry=$((1412987 + 50 - 1))
bytes() { od -A n -t x1 -j "$entry" -N 4 "$image" | tr -d ' \n'; }
before=$(bytes)

XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$tervik" -- "$image" \
  >"$work/tervik.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name "Tervik .3 Desktop" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAILED: the desktop window did not appear"
  cat "$work/tervik.log"
  exit 1
fi
sleep 2
failures=0
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1 (got $2, wanted $3)"; failures=$((failures + 1)); fi
}

# Without a window manager the desktop covers the screen from (0, 0): the tree window's "PSI"
# node, then, once the editor is open beside it, its third box and its Apply Changes button.
xdotool mousemove --sync 87 135 click 1
sleep 0.3
xdotool click 1
sleep 1.5
xdotool mousemove --sync 449 190 click 1
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 40 "Zap"
sleep 0.3
xdotool mousemove --sync 586 358 click 1
sleep 0.8
check "Apply Changes wrote the typed name" "$(bytes)" "8a91a000"

# Ctrl+Z with the focus on the tree undoes the apply.
xdotool mousemove --sync 87 135 click 1
sleep 0.3
xdotool key ctrl+z
sleep 0.8
check "Ctrl+Z undid the apply" "$(bytes)" "$before"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  command -v import >/dev/null && import -window root "$work/screen.png" && cp "$work/screen.png" /tmp/tervik-real-display.png
  exit 1
fi
echo "2 passed, 0 failed"
