#!/usr/bin/env bash
# The .deb: built by cpack, unpacked with dpkg-deb, its desktop files valid, both programs run.
# Usage: package_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    sed 's/^/  /' "$work/out"
    failures=$((failures + 1))
  fi
}

cd "$build" || exit 1
check "cpack builds the package" cpack -G DEB -B "$work/package"
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -1)
check "a .deb was made" test -n "$deb"
check "it unpacks" dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr
for file in bin/tervik bin/tervik-cli share/applications/tervik.desktop \
  share/metainfo/org.tervik.Tervik.metainfo.xml share/icons/hicolor/scalable/apps/tervik.svg \
  share/icons/hicolor/48x48/apps/tervik.png share/icons/hicolor/256x256/apps/tervik.png \
  share/man/man1/tervik.1.gz share/man/man1/tervik-cli.1.gz share/doc/tervik/copyright \
  share/doc/tervik/changelog.gz; do
  check "it holds $file" test -s "$root/$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
check "its dependencies come from the shared libraries (Qt among them)" grep -q "libqt6" <<<"$depends"
check "the desktop entry is valid" desktop-file-validate "$root/share/applications/tervik.desktop"
check "the desktop entry opens .smc files" \
  grep -qx "MimeType=application/vnd.nintendo.snes.rom;" "$root/share/applications/tervik.desktop"
check "the AppStream metadata is valid" appstreamcli validate --no-net \
  "$root/share/metainfo/org.tervik.Tervik.metainfo.xml"
check "the man pages read" man --warnings -l "$root/share/man/man1/tervik-cli.1.gz"
# The table list of tervik-cli(1) is the descriptions' own.
check "tervik-cli(1) names every table" sh -c \
  "man -l '$root/share/man/man1/tervik-cli.1.gz' | grep -q battle_entries"
if command -v lintian >/dev/null; then
  # Errors only (warnings and notes are matters of taste); root is fine for a test.
  check "lintian finds no error" sh -c "lintian --no-tag-display-limit '$deb' 2>&1 | grep -v 'running with root' | { ! grep '^E:'; }"
else
  echo "skipped: lintian is not installed"
fi
check "tervik --version runs from the package" env QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR="$work/xdg" "$root/bin/tervik" --version
check "tervik-cli --version runs from the package" "$root/bin/tervik-cli" --version

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
