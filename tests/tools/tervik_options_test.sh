#!/usr/bin/env bash
# tervik's command line: --help, --version, an unknown option, two images; --measure-start, and
# that nothing reaches the disk before the first paint.
# Usage: tervik_options_test.sh PATH-TO-tervik PATH-TO-tervik-sample
set -uo pipefail
tervik=$1
sample=$2
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
failures=0
expect() { # description, wanted status, wanted text in the output, command...
  local what=$1 status=$2 text=$3
  shift 3
  local out got
  out=$("$@" 2>&1)
  got=$?
  if [ "$got" -eq "$status" ] && grep -qF -- "$text" <<<"$out"; then
    echo "ok: $what"
  else
    echo "FAILED: $what (status $got): $out"
    failures=$((failures + 1))
  fi
}
expect "--help says what it takes" 0 "[image]" "$tervik" --help
expect "--version gives the project's version" 0 "Tervik 0.3" "$tervik" --version
expect "an unknown option is refused with status 2" 2 "Unknown option 'frobnicate'" "$tervik" --frobnicate
expect "two images are refused with status 2" 2 "one image at most" "$tervik" a.smc b.smc
# Without any display: the options answer all the same.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
expect "--version without a display" 0 "Tervik 0.3" nodisplay "$tervik" --version
expect "--help without a display" 0 "[image]" nodisplay "$tervik" --help
expect "an unknown option without a display" 2 "Unknown option" nodisplay "$tervik" --frobnicate

# --measure-start: the first paint's time, then the program ends by itself (status 0). The
# image opened at start is remembered, but the settings are written after the first paint:
# no fsync, fdatasync or rename before it (checked where strace is at hand).
export XDG_CONFIG_HOME=$XDG_RUNTIME_DIR/config
"$sample" "$XDG_RUNTIME_DIR/s.smc" >/dev/null
expect "--measure-start prints the first paint and quits" 0 "first-paint " \
  timeout 60 "$tervik" --measure-start "$XDG_RUNTIME_DIR/s.smc"
if grep -rqs "s.smc" "$XDG_CONFIG_HOME"; then
  echo "ok: the image opened at start is in the settings after the program ends"
else
  echo "FAILED: the image opened at start is not in the settings"
  failures=$((failures + 1))
fi
if command -v strace >/dev/null 2>&1; then
  rm -rf "$XDG_CONFIG_HOME"
  strace -f -e trace=fsync,fdatasync,rename,renameat,renameat2,write -o "$XDG_RUNTIME_DIR/trace" \
    timeout 60 "$tervik" --measure-start "$XDG_RUNTIME_DIR/s.smc" >/dev/null 2>&1
  before=$(awk '/first-paint/ { exit } /fsync|fdatasync|rename/ { n++ } END { print n + 0 }' \
    "$XDG_RUNTIME_DIR/trace")
  if grep -q first-paint "$XDG_RUNTIME_DIR/trace" && [ "$before" -eq 0 ]; then
    echo "ok: no fsync, fdatasync or rename before the first paint"
  else
    echo "FAILED: $before fsync, fdatasync or rename calls before the first paint"
    failures=$((failures + 1))
  fi
else
  echo "skipped: no strace to count the writes before the first paint"
fi
[ "$failures" -eq 0 ] || exit 1
