#!/usr/bin/env bash
# End to end: unattended runs of install.exe and uninstaller.exe under Wine, started with switches
# as a deployment script starts them, with no one at the screen (nothing is clicked; a run that
# waits is ended by the driver's time limit and fails). The set: the sample, shipped with the
# uninstaller, its launch target a marker program, over several disks in one folder.
#   1. /S /LOG= /D= a folder with spaces: every file, shortcut, INI entry and registry value; the
#      log names each file and ends with the exit code; the marker not started; the working folder
#      gone; exit 0.
#   2. /S over it, the ask-flagged file changed by the user: kept, and the log says so; exit 0.
#   3. "QuietUninstallString" as Windows runs it, over an install.cfg edited to name another
#      program's file (registration with its digests, then without): nothing removed, exit 2, the
#      log says why. Then as installed: everything removed but the user's file (the running
#      uninstaller.exe goes at the next start of Windows); exit 0. The uninstaller with an unknown
#      switch: exit 5, and its log says why. An installation whose registration holds no
#      digests: only the install folder's files go, the rest is listed; exit 3.
#   4. A missing disk: exit 2 within seconds, nothing installed.
#   5. An unknown switch, /D= without a folder, /? in a silent run: exit 5, nothing installed.
#   6. The wizard's Cancel in a run with windows: exit 1.
#   silent_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir> <uninstaller.exe>
#                 <zut_e2e_helper.exe>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin "$1" "$2" "$3"
uninstaller=$5 helper=$6
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)

c=$WINEPREFIX/drive_c
win=$windows_dir
header="ZUT Sample Application"
key="HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
D='C:\Program Files\My Sample App'
dest="$c/Program Files/My Sample App"
programs="$win/Start Menu/Programs/ZUT Sample"
mkdir -p "$win/Desktop" "$win/Start Menu/Programs"
# What an earlier test in the same prefix left of the sample.
rm -rf "$dest" "$c/Program Files/ZUT Sample" "$programs" "$win/Desktop/Sample "*.lnk \
  "$win/Start Menu/Sample "*.lnk
find "$win" -maxdepth 1 -iname zutsample.ini -delete
wine reg delete "$key" /f >/dev/null 2>&1 || true

payload="$work/payload"
cp -r "$sample/payload" "$payload"
cp "$helper" "$payload/marker.exe"
sed -e 's|^Launch=.*|Launch=<INSTALLDIR>marker.exe|' -e '/^File6=/a File7=marker.exe~<INSTALLDIR>' \
  -e '/^\[Setup - Main\]/a Version=1.2.3' -e '/^\[Setup - Main\]/a Publisher=Zut Works' \
  "$sample/install.cfg" >"$work/install.cfg"
make_set "$work/install.cfg" "$payload" "$work/set" --uninstaller "$uninstaller" --disk-size 32768
# Disks small enough that the set spans at least two (the sample with the uninstaller, in LZMA,
# only just fits one 64 KiB disk).
[ "$(ls "$work/set" | grep -ci '^zutsetup\.[0-9]')" -ge 2 ] || fail "fewer than two disks"
cp "$driver" "$work/driver.exe"

# run <name> <limit ms> <command line>: starts the command from the set's folder, as a script
# does; the program's exit code goes to $code.
run() {
  local name=$1 limit=$2
  shift 2
  (cd "$work/set" && exec wine "$work/driver.exe" start "$*" "$limit") >"$work/$name.run" 2>&1 ||
    true
  echo "--- $name: $*"
  cat "$work/$name.run"
  code=$(tr -d '\r' <"$work/$name.run" | sed -n 's/^exit code //p')
}
exe=$(winepath -w "$work/set/install.exe")
log=$(winepath -w "$work/install.log")
logtext() { tr -d '\r' <"$work/install.log"; }

# 1. Silent, to a folder with spaces.
run silent 120000 "\"$exe\" /S /LOG=\"$log\" /D=$D"
[ "$code" = 0 ] || fail "silent: exit code $code"
for f in readme.txt license.txt logo.bmp settings.ini marker.exe; do
  cmp -s "$payload/$f" "$dest/$f" || fail "silent: $f not installed intact"
done
cmp -s "$uninstaller" "$dest/uninstaller.exe" || fail "silent: uninstaller.exe not installed intact"
for f in manual.txt changes.txt; do
  cmp -s "$payload/docs/$f" "$dest/docs/$f" || fail "silent: docs/$f not installed intact"
done
for f in install.exe install.cfg uninstall.cfg; do [ -f "$dest/$f" ] || fail "silent: no $f"; done
# Every offered shortcut.
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs/Sample Read Me.lnk" "$programs/Sample Manual.lnk"; do
  [ -f "$l" ] || fail "silent: no shortcut $l"
done
ini=$(find "$win" -maxdepth 1 -iname zutsample.ini | head -n1)
tr -d '\r' <"$ini" | grep -qxF "InstallFolder=$D\\readme.txt" || fail "silent: INI entry InstallFolder"
tr -d '\r' <"$ini" | grep -qxF "Manual=$D\\docs\\manual.txt" || fail "silent: INI entry Manual"
# value <name>: the registration's value as reg shows it (type and data).
value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *//p"; }
wine reg query "$key" | tr -d '\r'
[ "$(value DisplayName)" = "REG_SZ    $header" ] || fail "DisplayName: $(value DisplayName)"
[ "$(value UninstallString)" = "REG_SZ    \"$D\\uninstaller.exe\" $header" ] || fail "UninstallString"
[ "$(value QuietUninstallString)" = "REG_SZ    \"$D\\uninstaller.exe\" /S $header" ] ||
  fail "QuietUninstallString: $(value QuietUninstallString)"
[ "$(value InstallLocation)" = "REG_SZ    $D" ] || fail "InstallLocation: $(value InstallLocation)"
[ "$(value DisplayIcon)" = "REG_SZ    $D\\marker.exe" ] || fail "DisplayIcon: $(value DisplayIcon)"
[ "$(value DisplayVersion)" = "REG_SZ    1.2.3" ] || fail "DisplayVersion: $(value DisplayVersion)"
[ "$(value Publisher)" = "REG_SZ    Zut Works" ] || fail "Publisher: $(value Publisher)"
[ "$(value NoModify)" = "REG_DWORD    0x1" ] || fail "NoModify: $(value NoModify)"
[ "$(value NoRepair)" = "REG_DWORD    0x1" ] || fail "NoRepair: $(value NoRepair)"
bytes=$(find "$dest" -type f ! -name uninstall.cfg -printf '%s\n' | awk '{s += $1} END {print s}')
kib=$(((bytes + 1023) / 1024))
[ "$(value EstimatedSize)" = "$(printf 'REG_DWORD    0x%x' "$kib")" ] ||
  fail "EstimatedSize: $(value EstimatedSize), files hold $kib KiB"
echo "--- install.log"; logtext
for f in readme.txt license.txt logo.bmp settings.ini marker.exe uninstaller.exe install.exe \
  install.cfg docs\\manual.txt docs\\changes.txt; do
  logtext | grep -qxF "File: $D\\$f" || fail "the log does not name $f"
done
logtext | grep -qxF "Not started: $D\\marker.exe" || fail "the log does not say the launch was skipped"
[ "$(logtext | tail -n1)" = "Exit code: 0" ] || fail "the log does not end with the exit code"
sleep 1
[ ! -e "$dest/launched.txt" ] || fail "silent: the launch target ran"
expect_no_working_folder "silent"

# 2. Silent over it: the user's settings.ini (asked before replacing) is kept.
echo "the user's own settings" >"$dest/settings.ini"
run again 120000 "\"$exe\" -s \"/LOG=$log\" /D=$D"
[ "$code" = 0 ] || fail "again: exit code $code"
grep -q "the user's own settings" "$dest/settings.ini" || fail "again: settings.ini replaced"
logtext | grep -qxF "Question: File Already Exists (settings.ini). Overwrite? Answer: No" ||
  fail "again: the question is not in the log"
logtext | grep -qxF "Kept: $D\\settings.ini" || fail "again: the kept file is not in the log"

# 3. The quiet uninstall as Windows runs it. First over an install.cfg edited after the
# installation to name another program's file: nothing is removed (exit 2), and the log says why;
# the same once the registration's digests are gone too, as for an installation made before they
# were recorded (install.cfg cannot name anything outside the install folder). Then, with
# install.cfg and the digests as the installation left them, everything goes.
echo "mine" >"$dest/my notes.txt"
quiet=$(value QuietUninstallString | sed 's/^REG_SZ    //')
ulog=$(winepath -w "$work/uninstall.log")
victim="$c/Program Files/victim/precious.txt"
mkdir -p "$(dirname "$victim")" && echo "another program's" >"$victim"
cp "$dest/install.cfg" "$work/installed.cfg"
# Another program's file through "/" and "..", and the folder above through ".." alone (outside
# however the file parts are split).
sed -i -e '/^File1=/a F90=../victim/precious.txt~<INSTALLDIR>\r' \
  -e '/^File1=/a F91=..~<INSTALLDIR>\r' "$dest/install.cfg"
grep -q '^F90=' "$dest/install.cfg" || fail "install.cfg not edited"
log_digest=$(value ZutUninstallCfgSha256 | sed 's/^REG_SZ *//')
cfg_digest=$(value ZutInstallCfgSha256 | sed 's/^REG_SZ *//')
echo "digests: uninstall.cfg $log_digest, install.cfg $cfg_digest"
[[ "$log_digest/$cfg_digest" =~ ^[0-9a-f]{64}/[0-9a-f]{64}$ ]] || fail "no digests registered"
[ "$cfg_digest" = "$(sha256sum <"$work/installed.cfg" | cut -c1-64)" ] ||
  fail "the registered digest is not install.cfg's"
machine() { (cd "$c" && find "Program Files" windows/Desktop "windows/Start Menu" -type f | sort &&
  cat "$ini" && wine reg query "$key" | tr -d '\r'); }
for record in "as installed" "without digests"; do
  if [ "$record" = "without digests" ]; then
    for v in ZutUninstallCfgSha256 ZutInstallCfgSha256; do wine reg delete "$key" /v $v /f >/dev/null; done
    why='lies outside the install folder'
  else
    why='install.cfg was changed after the installation'
  fi
  before=$(machine)
  (cd "$work" && exec wine driver.exe start "\"$D\\uninstaller.exe\" /S /LOG=\"$ulog\" $header" \
    60000) >"$work/edited.run" 2>&1 || true
  echo "--- edited install.cfg, record $record"; cat "$work/edited.run" "$work/uninstall.log"
  tr -d '\r' <"$work/edited.run" | grep -qx 'exit code 2' || fail "edited install.cfg ($record): not exit code 2"
  [ -f "$victim" ] || fail "edited install.cfg ($record): the other program's file is gone"
  [ "$(machine)" = "$before" ] || fail "edited install.cfg ($record): the machine changed"
  tr -d '\r' <"$work/uninstall.log" | grep -q "^ERROR: .*$why" ||
    fail "edited install.cfg ($record): the log does not say why"
done
cp "$work/installed.cfg" "$dest/install.cfg"
wine reg add "$key" /v ZutUninstallCfgSha256 /t REG_SZ /d "$log_digest" /f >/dev/null
wine reg add "$key" /v ZutInstallCfgSha256 /t REG_SZ /d "$cfg_digest" /f >/dev/null
# As registered, with a log: it names each thing removed, and the running uninstaller only as
# left for the next start of Windows.
(cd "$work" && exec wine driver.exe start "${quiet/ \/S / /S /LOG=\"$ulog\" }" 60000) \
  >"$work/quiet.run" 2>&1 || true
cat "$work/quiet.run" "$work/uninstall.log"
tr -d '\r' <"$work/quiet.run" | grep -qx 'exit code 0' || fail "quiet uninstall: not exit code 0"
tr -d '\r' <"$work/uninstall.log" >"$work/uninstall.lines"
grep -q '^Remove: .*readme\.txt$' "$work/uninstall.lines" || fail "quiet uninstall log: no Remove lines"
! grep -qx 'Remove: ' "$work/uninstall.lines" || fail "quiet uninstall log: an empty Remove line"
! grep -qi '^Remove: .*uninstaller\.exe$' "$work/uninstall.lines" ||
  fail "quiet uninstall log: the running uninstaller listed as removed"
grep -qixF "Removed at the next start of Windows: $D\\uninstaller.exe" "$work/uninstall.lines" ||
  fail "quiet uninstall log: the uninstaller is not left for the next start"
left=$(cd "$dest" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./my notes.txt ./uninstaller.exe " ] || fail "quiet uninstall left: $left"
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs"; do
  [ ! -e "$l" ] || fail "quiet uninstall: $l is still there"
done
! grep -q 'Sample' "$ini" 2>/dev/null || fail "quiet uninstall: INI entries left"
! wine reg query "$key" >/dev/null 2>&1 || fail "quiet uninstall: the registration is still there"
[ -f "$victim" ] || fail "quiet uninstall: the other program's file is gone"
rm -rf "$c/Program Files/victim"
# The uninstaller's own bad command line, with its log.
(cd "$work" && exec wine driver.exe start "\"$D\\uninstaller.exe\" /S /LOG=\"$ulog\" /Q $header" \
  20000) >"$work/ubad.run" 2>&1 || true
cat "$work/ubad.run" "$work/uninstall.log"
tr -d '\r' <"$work/ubad.run" | grep -qx 'exit code 5' || fail "uninstaller /Q: not exit code 5"
tr -d '\r' <"$work/uninstall.log" | grep -qx 'ERROR: Unknown switch: /Q' || fail "uninstaller log: no error"
[ "$(tr -d '\r' <"$work/uninstall.log" | tail -n1)" = "Exit code: 5" ] || fail "uninstaller log: no exit code"
rm -rf "$dest"

# 3b. An installation whose registration holds no digests, as older setups made them: the quiet
# uninstall removes what lies in the install folder and the registration, keeps the shortcuts,
# the program folder and the INI entries, lists them in its log, and ends with exit code 3.
run legacy 120000 "\"$exe\" /S /D=$D"
[ "$code" = 0 ] || fail "legacy: the installation ended with exit code $code"
for v in ZutUninstallCfgSha256 ZutInstallCfgSha256; do wine reg delete "$key" /v $v /f >/dev/null; done
(cd "$work" && exec wine driver.exe start "\"$D\\uninstaller.exe\" /S /LOG=\"$ulog\" $header" \
  60000) >"$work/legacy-un.run" 2>&1 || true
cat "$work/legacy-un.run" "$work/uninstall.log"
tr -d '\r' <"$work/legacy-un.run" | grep -qx 'exit code 3' || fail "legacy uninstall: not exit code 3"
left=$(cd "$dest" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./uninstaller.exe " ] || fail "legacy uninstall left in the install folder: $left"
for l in "$win/Desktop/Sample Read Me.lnk" "$programs/Sample Manual.lnk"; do
  [ -f "$l" ] || fail "legacy uninstall: $l is gone"
  tr -d '\r' <"$work/uninstall.log" | grep -qxF "Kept (outside the install folder, not verified): $(winepath -w "${l%.lnk}")" ||
    fail "legacy uninstall: the log does not list $l"
done
grep -q 'Sample' "$ini" || fail "legacy uninstall: the INI entries are gone"
! wine reg query "$key" >/dev/null 2>&1 || fail "legacy uninstall: the registration is still there"
rm -rf "$dest" "$programs" "$win/Desktop/Sample "*.lnk "$win/Start Menu/Sample "*.lnk "$ini"

# 4. A missing disk: no prompt, no wait.
cp -r "$work/set" "$work/short"
rm "$work/short/zutsetup.002"
started=$(date +%s)
(cd "$work/short" && exec wine "$work/driver.exe" start "\"$(winepath -w "$work/short/install.exe")\" /S" 20000) \
  >"$work/short.run" 2>&1 || true
cat "$work/short.run"
tr -d '\r' <"$work/short.run" | grep -qx 'exit code 2' || fail "missing disk: not exit code 2"
[ $(($(date +%s) - started)) -le 15 ] || fail "missing disk: the run took $(($(date +%s) - started)) s"
[ ! -e "$dest" ] || fail "missing disk: the install folder was made"
expect_no_working_folder "missing disk"

# 5. Bad command lines.
for line in "/S /X" "/S /D=" "/S /?" "/S /LOG="; do
  run bad 20000 "\"$exe\" $line"
  [ "$code" = 5 ] || fail "$line: exit code $code"
done
[ ! -e "$dest" ] || fail "a bad command line installed"

# 6. The wizard's Cancel.
W='ZUT32 - Setup'
run_script "$work/set" cancel <<SCRIPT || fail "cancel: driver"
window	$W
push	$W	Cancel
gone	$W
exit	1
SCRIPT
[ ! -e "$dest" ] || fail "cancel: something was installed"
echo "ok"
