#!/usr/bin/env bash
# tervik's command line: --help, --version, an unknown option, two images.
# Usage: tervik_options_test.sh PATH-TO-tervik
set -uo pipefail
tervik=$1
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
[ "$failures" -eq 0 ] || exit 1
