#!/usr/bin/env bash
# End to end: sets whose names would reach outside the installer's folders are refused before
# anything is written.
#   1. A payload entry named ..\..\x (and its scan-list line): a run with windows shows
#      "Error Expanding Files!!" and ends with exit code 2, a silent run too; no file x anywhere.
#   2. The scan list's own entry named ..\..\v5\a.t: the same; C:\v5\a.t, planted beforehand, is
#      neither changed nor deleted.
# After every run no file of the Wine drive is new or changed, and the working folder is gone.
# The sets are the sample's, stored (method none: names and scan lists are plain bytes) and then
# patched by zut_patch_set_names, which records the patched segments' CRCs in the set's record,
# so that only the names give them away. zutset test calls them damaged too.
#   entry_names_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
#                      <zut_patch_set_names>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin "$1" "$2" "$3"
patch=$5
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)
c=$WINEPREFIX/drive_c

payload="$work/payload"
cp -r "$sample/payload" "$payload"
echo "a file of seven letters" >"$payload/abcdefg"
sed -e '/^File6=/a File7=abcdefg~<INSTALLDIR>' "$sample/install.cfg" >"$work/install.cfg"
make_set "$work/install.cfg" "$payload" "$work/good" --method none --disk-size 32768
cp -r "$work/good" "$work/entry"
cp -r "$work/good" "$work/scan"
"$patch" "$work/entry" 'abcdefg' '..\..\x'
"$patch" "$work/scan" 'zutsetup.$S$' '..\..\v5\a.t'

for set in entry scan; do
  rc=0
  "$zutset" test "$work/$set" >"$work/$set-test.out" 2>&1 || rc=$?
  cat "$work/$set-test.out"
  [ "$rc" = 1 ] || fail "$set: zutset test exits $rc"
  grep -q 'Unsafe file name' "$work/$set-test.out" || fail "$set: zutset test names no unsafe name"
done

mkdir -p "$c/v5"
echo "planted before the run" >"$c/v5/a.t"
cp "$driver" "$work/driver.exe"

# written_since <marker>: the files of the Wine drive that are new or changed since the marker.
written_since() { find "$c" -type f -newer "$1" -print; }

for set in entry scan; do
  # A run with windows: the one message, then the end.
  touch "$work/before"
  sleep 1
  run_script "$work/$set" "$set-gui" <<'SCRIPT' || fail "$set: the run with windows"
box	Error Expanding Files!!
press	OK
exit	2
SCRIPT
  ! grep -q 'caption="ZUT32 - Setup"' "$work/$set-gui.log" || fail "$set: the wizard was shown"
  # A silent run: exit code 2, at once.
  exe=$(winepath -w "$work/$set/install.exe")
  (cd "$work/$set" && exec wine "$work/driver.exe" start "\"$exe\" /S" 30000) \
    >"$work/$set-silent.run" 2>&1 || true
  cat "$work/$set-silent.run"
  tr -d '\r' <"$work/$set-silent.run" | grep -qx 'exit code 2' || fail "$set: silent run not exit code 2"
  new=$(written_since "$work/before")
  [ -z "$new" ] || fail "$set: files written: $new"
  [ -z "$(find "$c" -name x)" ] || fail "$set: a file x was written"
  [ "$(cat "$c/v5/a.t")" = "planted before the run" ] || fail "$set: C:\\v5\\a.t changed or gone"
  expect_no_working_folder "$set"
done

# The good set still installs as far as the wizard.
run_script "$work/good" good <<'SCRIPT' || fail "good set: driver"
window	ZUT32 - Setup
push	ZUT32 - Setup	Cancel
gone	ZUT32 - Setup
exit	1
SCRIPT
echo "ok"
