#!/usr/bin/env bash
# End to end: small versions of the payloads large sets carry, each made into a set by zutset
# init and build (one solid LZMA stream over the payload's folders) and installed silently by
# install.exe under Wine; the install folder must hold the payload exactly, folders included.
#   1. many small files in many folders (600 texts in 30 folders);
#   2. programs in several folders (Wine's PE libraries in 4 folders, two of them of one name);
#   3. a real program's mix (libraries, documents, a picture, settings files) over several disks;
#   4. files of one name in two folders (de\app.mo, fr\app.mo), a bare name of a file below the
#      top folder, and a file of the top folder whose name a sub-folder's file shares.
#   payloads_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin "$1" "$2" "$3"
cp "$driver" "$work/driver.exe"
c=$WINEPREFIX/drive_c
dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

texts() {  # folder files folders
  awk -v dir="$1" -v files="$2" -v folders="$3" 'BEGIN {
    per = int((files + folders - 1) / folders)
    for (i = 0; i < files; i++) {
      d = sprintf("%s/d%02d", dir, int(i / per))
      if (i % per == 0) system("mkdir -p " d)
      f = sprintf("%s/t%04d.txt", d, i)
      for (l = 0; l < 3 + i % 7; l++) printf "line %d of file %d\r\n", l, i > f
      close(f)
    }
  }'
}

# install <name> <payload> [zutset build options...]: init, build, silent install, compare.
install() {
  local name=$1 payload=$2 dest="C:\\e2e\\$1" code
  shift 2
  "$zutset" init --config "$work/$name.cfg" --payload "$payload" --name "E2E $name" >/dev/null ||
    fail "$name: zutset init"
  "$zutset" check --config "$work/$name.cfg" --payload "$payload" >"$work/$name.check" ||
    { cat "$work/$name.check"; fail "$name: zutset check"; }
  make_set "$work/$name.cfg" "$payload" "$work/$name-set" "$@"
  grep -q "set revision 2" "$work/build.log" || fail "$name: not a revision-2 set"
  (cd "$work/$name-set" && exec wine "$work/driver.exe" start "\"$(winepath -w install.exe)\" /S /D=$dest" 120000) \
    >"$work/$name.run" 2>&1 || true
  code=$(tr -d '\r' <"$work/$name.run" | sed -n 's/^exit code //p')
  [ "$code" = 0 ] || { cat "$work/$name.run"; fail "$name: exit code $code"; }
  local installed="$c/e2e/$name"
  (cd "$payload" && find . -type f | sort) >"$work/$name.want"
  (cd "$installed" && find . -type f ! -name install.exe ! -name install.cfg ! -name uninstall.cfg |
    sort) >"$work/$name.got"
  diff "$work/$name.want" "$work/$name.got" || fail "$name: the install folder differs from the payload"
  while IFS= read -r f; do
    cmp -s "$payload/$f" "$installed/$f" || fail "$name: $f not installed intact"
  done <"$work/$name.want"
  expect_no_working_folder "$name"
  echo "$name: $(wc -l <"$work/$name.want") files installed"
}

texts "$work/small" 600 30
install small "$work/small"

mkdir -p "$work/programs"/{bin,lib,plugins/a,plugins/b}
k=0
for f in $(ls "$dlls"/*.dll | head -n 24); do
  case $((k % 4)) in 0) d=bin ;; 1) d=lib ;; 2) d=plugins/a ;; 3) d=plugins/b ;; esac
  cp "$f" "$work/programs/$d/"
  k=$((k + 1))
done
# One library in both plugin folders.
cp "$(ls "$dlls"/*.dll | sed -n 30p)" "$work/programs/plugins/a/common.dll"
cp "$(ls "$dlls"/*.dll | sed -n 31p)" "$work/programs/plugins/b/common.dll"
install programs "$work/programs"

mkdir -p "$work/real/docs" "$work/real/settings"
for f in $(ls "$dlls"/*.dll | sed -n '40,55p'); do cp "$f" "$work/real/"; done
cp /usr/share/common-licenses/GPL-3 "$work/real/docs/license.txt"
cp /usr/share/common-licenses/Apache-2.0 "$work/real/docs/readme.txt"
convert logo: -resize 200x150 "BMP3:$work/real/picture.bmp"
for i in $(seq 1 40); do printf '[Item]\r\nName=%d\r\n' "$i" >"$work/real/settings/item$i.ini"; done
install real "$work/real" --disk-size 1000000
[ "$(ls "$work/real-set" | grep -c '^zutsetup\.')" -ge 2 ] || fail "real: fewer than two disks"

mkdir -p "$work/names/de" "$work/names/fr" "$work/names/docs"
echo "de" >"$work/names/de/app.mo"
echo "fr" >"$work/names/fr/app.mo"
echo "top" >"$work/names/readme.txt"
echo "docs" >"$work/names/docs/readme.txt"
echo "only" >"$work/names/docs/only.txt"
install names "$work/names"
grep -q '=de\\app.mo~' "$work/names.cfg" || fail "names: init did not name de\\app.mo by its path"
grep -q '=only.txt~' "$work/names.cfg" || fail "names: init did not name only.txt by its bare name"
echo "PASS"
