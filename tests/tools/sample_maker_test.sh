#!/usr/bin/env bash
# The sample maker's command line: --help, refusing to overwrite, --force, and the system's reason.
# Usage: sample_maker_test.sh PATH-TO-tervik-sample
set -uo pipefail
maker=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

out=$("$maker" --help 2>&1); status=$?
check "--help exits 0" test "$status" -eq 0
check "--help says what it does" grep -q "sample image" <<<"$out"
check "--help names --force" grep -q -- "--force" <<<"$out"
check "--help writes no file" test -z "$(ls -A)"

check "writes a full-size image" "$maker" image.smc
check "of 3146240 bytes" test "$(stat -c %s image.smc)" -eq 3146240
check "--size 4 writes 4 MiB and the copier header" "$maker" --size 4 four.smc
check "of 4194816 bytes" test "$(stat -c %s four.smc)" -eq 4194816
check "--size 6 writes 6 MiB and the copier header" "$maker" --size 6 six.smc
check "of 6291968 bytes" test "$(stat -c %s six.smc)" -eq 6291968
out=$("$maker" --size 5 five.smc 2>&1); status=$?
check "--size 5 is refused" test "$status" -ne 0
check "and writes nothing" test ! -e five.smc

printf 'mine' >keep.smc
err=$("$maker" keep.smc 2>&1); status=$?
check "an existing file is refused" test "$status" -eq 1
check "and left as it was" test "$(cat keep.smc)" = "mine"
check "the refusal says --force" grep -q -- "exists already (give --force" <<<"$err"
check "--force overwrites it" "$maker" --force keep.smc
check "with the image" test "$(stat -c %s keep.smc)" -eq 3146240

err=$("$maker" no/such/folder.smc 2>&1); status=$?
check "a folder that does not exist is refused" test "$status" -eq 1
check "with the system's reason" grep -q "No such file or directory" <<<"$err"

out=$("$maker" 2>&1); status=$?
check "no OUTPUT is a usage error" test "$status" -ne 0

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
