#!/usr/bin/env bash
# End to end: uninstaller.exe under Wine on the sample product as a user installs it. zutset build
# ships the uninstaller in the set (--uninstaller, as an author does); install.exe is walked through
# its wizard from the set's folder to the end; the INI file already holds another program's
# entries, and a file of the user's own is added to the install folder. The registered
# "UninstallString" is read from the registry and started as Windows starts it. A first run
# answered No changes nothing (exit code 1); a second run answered Yes (exit code 0) removes
# every installed file, shortcut, INI entry, emptied folder and the registration, keeps the
# user's file and the INI file's other entries, lists the user's file, and leaves no temporary
# copy (which ran from a fresh private folder of the account's temporary folder, alone in it).
# Screenshots: the wizard's summary
# and the final report (<build dir>/e2e-uninstall-*.png).
#   uninstall_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir> <uninstaller.exe>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/install_walk.sh"
e2e_begin "$1" "$2" "$3"
out=$4 uninstaller=$5
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)

wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
header="ZUT Sample Application"
key="HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
c=$WINEPREFIX/drive_c
win=$windows_dir
install="$c/Program Files/ZUT Sample"
wininstall='C:\Program Files\ZUT Sample'
programs="$win/Start Menu/Programs/ZUT Sample"

# --- The installation -------------------------------------------------------------------------
# A used machine has these folders; the shortcut rules assume them.
mkdir -p "$win/Desktop" "$win/Start Menu/Programs"
# Another program's entries in the INI file the installation writes to.
printf '[Other Program]\r\nKeep=yes\r\n' >"$win/zutsample.ini"
# The sample as it stands, but for its launch target: a text file would open an editor.
sed 's|^Launch=.*|Launch=|' "$sample/install.cfg" >"$work/install.cfg"
make_set "$work/install.cfg" "$sample/payload" "$work/set" --uninstaller "$uninstaller" \
  --disk-size 32768
# Disks small enough that the set spans at least two (the sample with the uninstaller, in LZMA,
# only just fits one 64 KiB disk).
[ "$(ls "$work/set" | grep -ci '^zutsetup\.[0-9]')" -ge 2 ] || fail "fewer than two disks"
cat "$work/build.log"
grep -q '^uninstaller.exe (.*) added to the payload' "$work/build.log" ||
  fail "zutset build did not say it added the uninstaller"
tr -d '\r' <"$work/set/install.cfg" | grep -qx 'Uninstaller=uninstaller.exe~<INSTALLDIR>' ||
  fail "the set's install.cfg has no [Files] entry for the uninstaller"

on_hold() { import -window root "$out/e2e-uninstall-$1.png" || echo "screenshot $1 failed"; }
install_walk "$work/set" install "" "" || fail "the wizard walk did not reach the end"
for f in readme.txt license.txt logo.bmp settings.ini install.exe install.cfg uninstaller.exe \
  uninstall.cfg docs/manual.txt docs/changes.txt; do
  [ -f "$install/$f" ] || fail "the installation did not put $f into the install folder"
done
cmp -s "$uninstaller" "$install/uninstaller.exe" || fail "uninstaller.exe not installed intact"
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs/Sample Read Me.lnk" "$programs/Sample Manual.lnk"; do
  [ -f "$l" ] || fail "the installation made no shortcut $l"
done
echo "zutsample.ini:"; cat "$win/zutsample.ini"
for entry in "InstallFolder=$wininstall\\readme.txt" "Manual=$wininstall\\docs\\manual.txt" "Keep=yes"; do
  tr -d '\r' <"$win/zutsample.ini" | grep -qxF "$entry" || fail "INI entry $entry not there"
done
echo "uninstall.cfg:"; cat "$install/uninstall.cfg"
# The user's own file.
echo "mine" >"$install/my notes.txt"

# The command as registered, read back from the registry.
command=$(wine reg query "$key" /v UninstallString | tr -d '\r' |
  sed -n 's/^ *UninstallString *REG_SZ *//p')
echo "UninstallString: $command"
[ "$command" = "\"$wininstall\\uninstaller.exe\" $header" ] || fail "registration not readable"

snapshot() { (cd "$c" && find "Program Files/ZUT Sample" windows/Desktop "windows/Start Menu" \
  windows/zutsample.ini | sort && cat windows/zutsample.ini); }
copies() { find "$c/users" -ipath '*/zutun*.exe' 2>/dev/null; }
# uninstall <answer> <name> <exit code>: starts the registered command and answers its question.
uninstall() {
  (cd "$work" && exec wine driver.exe click "ZUT - Uninstall" "&$1" 30000) >"$work/$2-click.log" 2>&1 &
  local click_pid=$!
  (cd "$work" && exec wine driver.exe start "$command" 30000) >"$work/$2-run.log" 2>&1 || true
  grep -qx "exit code $3" <(tr -d '\r' <"$work/$2-run.log") ||
    { cat "$work/$2-run.log"; fail "the run answered $1 did not end with exit code $3"; }
  wait "$click_pid" || { cat "$work/$2-click.log"; fail "no question to answer $1"; }
  cat "$work/$2-click.log" "$work/$2-run.log"
}
cp "$driver" "$work/driver.exe"

# --- First run: No --------------------------------------------------------------------------
before=$(snapshot)
uninstall No no 1
[ "$(snapshot)" = "$before" ] || fail "the run answered No changed files"
wine reg query "$key" >/dev/null 2>&1 || fail "the run answered No removed the registration"
[ -z "$(copies)" ] || fail "the run answered No left a temporary copy: $(copies)"

# --- Second run: Yes ------------------------------------------------------------------------
uninstall Yes yes 0
# The removal runs on in the temporary copy; its report ends it.
(cd "$work" && exec wine driver.exe wait "ZUT - Uninstall" 60000) >"$work/result.log" 2>&1 ||
  { cat "$work/result.log"; fail "no report at the end"; }
import -window root "$out/e2e-uninstall-report.png" || echo "screenshot failed"
running=$(copies)
echo "running from: $running"
[ -n "$running" ] || fail "no temporary copy runs the removal"
# In a fresh folder of its own in the account's temporary folder, nothing else beside it.
copy_folder=$(dirname "$running")
[[ "$copy_folder" =~ ^"$user_temp"/zutun-[0-9A-F]{16}$ ]] ||
  fail "the copy is not in a fresh private folder: $running"
[ "$(ls -A "$copy_folder")" = uninstaller.exe ] || fail "beside the copy: $(ls -A "$copy_folder")"
(cd "$work" && exec wine driver.exe click "ZUT - Uninstall" "OK" 30000) >>"$work/result.log" 2>&1
cat "$work/result.log"
for _ in $(seq 100); do [ -z "$(copies)" ] && break; sleep 0.2; done

grep -q 'my notes.txt' "$work/result.log" || fail "the report does not list the user's file"
for f in readme.txt license.txt logo.bmp settings.ini install.exe install.cfg uninstaller.exe \
  uninstall.cfg docs; do
  [ ! -e "$install/$f" ] || fail "$f is still in the install folder"
done
[ "$(ls -A "$install")" = "my notes.txt" ] || fail "the install folder holds: $(ls -A "$install")"
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs"; do
  [ ! -e "$l" ] || fail "$l is still there"
done
[ -d "$win/Start Menu/Programs" ] || fail "the Start Menu's programs folder is gone"
tr -d '\r' <"$win/zutsample.ini" | grep -q '^Keep=yes' || fail "the INI file lost another program's entry"
! grep -q 'Sample' "$win/zutsample.ini" || fail "the INI file still holds our entries"
! wine reg query "$key" >/dev/null 2>&1 || fail "the registration is still there"
[ -z "$(copies)" ] || fail "the temporary copy is still there: $(copies)"
# Its emptied folder goes at the next start of Windows.
[ -z "$(ls -A "$copy_folder" 2>/dev/null)" ] || fail "the copy's folder holds: $(ls -A "$copy_folder")"
# The prefix may serve further tests: the user's file and the other program's INI file go.
rm -rf "$install" "$win/zutsample.ini" "$copy_folder"
echo "ok"
