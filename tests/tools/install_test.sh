#!/usr/bin/env bash
# cmake --install of the host tree: a stripped zutset in bin/ with the release programs beside it
# (when the win32 tree is built) and the authors' documents; the installed zutset builds a set
# with no program options, taking the release ones beside it.
#   install_test.sh <host build tree> <sample folder>
set -euo pipefail
tree=$1 sample=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zut-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$tree" --prefix "$prefix/out" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; fail "cmake --install"; }
zutset="$prefix/out/bin/zutset"
[ -x "$zutset" ] || fail "no bin/zutset"
! readelf -S "$zutset" | grep -q '\.symtab\|\.debug_info' || fail "zutset is not stripped"
for doc in README.md install-cfg.md zutset.md integrity.md uninstaller.md; do
  [ -s "$prefix/out/share/doc/zutset/$doc" ] || fail "no share/doc/zutset/$doc"
done
"$zutset" --version | grep -q '^zutset [0-9]' || fail "zutset --version"

win32=$(cd "$tree/.." && pwd)/win32
if [ -f "$win32/install.exe" ] && [ -f "$win32/uninstaller.exe" ]; then
  cmp -s "$win32/install.exe" "$prefix/out/bin/install.exe" || fail "bin/install.exe"
  cmp -s "$win32/uninstaller.exe" "$prefix/out/bin/uninstaller.exe" || fail "bin/uninstaller.exe"
  "$zutset" build --config "$sample/install.cfg" --payload "$sample/payload" \
    --out "$prefix/set" >"$prefix/build.log" 2>&1 || { cat "$prefix/build.log"; fail "build"; }
  # The set's install.exe is the release one with the sample's name in its version information.
  header=$(sed -n 's/^Header=//p' "$sample/install.cfg" | tr -d '\r')
  python3 - "$prefix/set/install.exe" "$win32/install.exe" "$header Setup" <<'PY' || fail "the set's install.exe"
import sys
dressed, plain, description = (open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(),
                               sys.argv[3].encode("utf-16-le"))
sys.exit(0 if dressed[:64] == plain[:64] and description in dressed and description not in plain else 1)
PY
  grep -q "uninstaller.exe (.* bytes, $prefix/out/bin/uninstaller.exe) added" "$prefix/build.log" ||
    fail "the installed uninstaller.exe was not taken"
  echo "installed zutset with the release programs of $win32"
else
  grep -q "No release install.exe" "$prefix/install.log" || fail "no warning about install.exe"
  echo "installed zutset; no win32 tree, so no release programs (warned)"
fi
