#!/usr/bin/env bash
# End to end: uninstaller.exe under Wine on an installed sample product. The installation run
# installs examples/sample through the real API (files, installer copies, shortcut files made by
# the shell, INI entries through the profile API, uninstall.cfg, the registration), from a working
# folder laid out as the preparation leaves it; the INI file already holds another program's
# entries, and a file of the user's own is added to the install folder. The registered
# "UninstallString" is read from the registry and started as Windows starts it. A first run
# answered No changes nothing; a second run answered Yes removes every installed file, shortcut,
# INI entry, emptied folder and the registration, keeps the user's file and the INI file's other
# entries, lists the user's file, and leaves no temporary copy.
#   uninstall_e2e.sh <uninstaller.exe> <zut_e2e_driver.exe> <zut_e2e_run_installation.exe> <build dir>
set -euo pipefail
uninstaller=$1 driver=$2 run_installation=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

cleanup() {
  [ -n "${own_wine:-}" ] && stop_wine
  [ -n "${own_display:-}" ] && stop_display
  [ -n "${work:-}" ] && rm -rf "$work"
  [ -n "${q:-}" ] && rm -rf "$q"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then start_display; own_display=1; fi
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then start_wine; own_wine=1; fi
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zut-unins.XXXXXX")
cp "$driver" "$work/driver.exe"
header="ZUT Sample Application"
key="HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
c=$WINEPREFIX/drive_c
win=$(find "$c" -maxdepth 1 -iname windows -type d | head -n1)
install="$c/Program Files/ZUT Sample"
wininstall='C:\Program Files\ZUT Sample'
programs="$win/Start Menu/Programs/ZUT Sample"

crlf() { sed 's/$/\r/'; }

# --- The installation -------------------------------------------------------------------------
# A used machine has these folders; the shortcut rules assume them.
mkdir -p "$win/Desktop" "$win/Start Menu/Programs"
temp=$(find "$win" -maxdepth 1 -iname temp -type d | head -n1)
[ -n "$temp" ] || { temp="$win/temp"; mkdir -p "$temp"; }
q="$temp/q"
rm -rf "$q" && mkdir -p "$q"
sample="$here/../../examples/sample"
find "$sample/payload" -type f -exec cp {} "$q/" \;
cp "$uninstaller" "$q/uninstaller.exe"
echo "not a real installer" >"$q/install.exe"
# The set's copy of install.cfg, as zutset build --uninstaller makes it.
tr -d '\r' <"$sample/install.cfg" |
  sed 's/^File6=changes.txt~<SUBDOCS>$/File6=changes.txt~<SUBDOCS>\nUninstaller=uninstaller.exe~<INSTALLDIR>/' |
  crlf >"$q/install.cfg"
grep -q 'Uninstaller=uninstaller.exe' "$q/install.cfg" || fail "sample install.cfg has changed"
# Another program's entries in the INI file the installation writes to.
printf '[Other Program]\r\nKeep=yes\r\n' >"$win/zutsample.ini"
cp "$run_installation" "$work/run_installation.exe"
(cd "$work" && exec wine run_installation.exe 'C:\windows\temp\q' "$wininstall") \
  >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the installation run failed"; }
cat "$work/install.log"
for f in readme.txt license.txt logo.bmp settings.ini install.exe install.cfg uninstaller.exe \
  uninstall.cfg docs/manual.txt docs/changes.txt; do
  [ -f "$install/$f" ] || fail "the installation did not put $f into the install folder"
done
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs/Sample Read Me.lnk" "$programs/Sample Manual.lnk"; do
  [ -f "$l" ] || fail "the installation made no shortcut $l"
done
tr -d '\r' <"$win/zutsample.ini" | grep -q '^InstallFolder=' || fail "no INI entry installed"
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
copies() { find "$c/users" -iname 'zutun*.exe' 2>/dev/null; }

# --- First run: No --------------------------------------------------------------------------
before=$(snapshot)
(cd "$work" && exec wine driver.exe click "ZUT - Uninstall" "&No" 30000) >"$work/no-click.log" 2>&1 &
click_pid=$!
(cd "$work" && exec wine driver.exe start "$command" 30000) >"$work/no-run.log" 2>&1 ||
  { cat "$work/no-run.log"; fail "run answered No did not end with exit code 0"; }
wait "$click_pid" || { cat "$work/no-click.log"; fail "no question to answer No"; }
cat "$work/no-click.log" "$work/no-run.log"
[ "$(snapshot)" = "$before" ] || fail "the run answered No changed files"
wine reg query "$key" >/dev/null 2>&1 || fail "the run answered No removed the registration"
[ -z "$(copies)" ] || fail "the run answered No left a temporary copy: $(copies)"

# --- Second run: Yes ------------------------------------------------------------------------
(cd "$work" && exec wine driver.exe click "ZUT - Uninstall" "&Yes" 30000) >"$work/yes-click.log" 2>&1 &
click_pid=$!
(cd "$work" && exec wine driver.exe start "$command" 30000) >"$work/yes-run.log" 2>&1 ||
  { cat "$work/yes-run.log"; fail "run answered Yes did not end with exit code 0"; }
wait "$click_pid" || { cat "$work/yes-click.log"; fail "no question to answer Yes"; }
# The removal runs on in the temporary copy; its report ends it.
(cd "$work" && exec wine driver.exe wait "ZUT - Uninstall" 60000) >"$work/result.log" 2>&1 ||
  { cat "$work/result.log"; fail "no report at the end"; }
shot="$out/e2e-uninstall-report.png"
import -window root "$shot" || echo "screenshot failed"
(cd "$work" && exec wine driver.exe click "ZUT - Uninstall" "OK" 30000) >>"$work/result.log" 2>&1
cat "$work/yes-click.log" "$work/yes-run.log" "$work/result.log"
for _ in $(seq 100); do [ -z "$(copies)" ] && break; sleep 0.2; done

grep -q 'my notes.txt' "$work/result.log" || fail "the report does not list the user's file"
for f in readme.txt license.txt logo.bmp settings.ini install.exe install.cfg uninstaller.exe \
  uninstall.cfg docs; do
  [ ! -e "$install/$f" ] || fail "$f is still in the install folder"
done
[ -f "$install/my notes.txt" ] || fail "the user's file is gone"
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs"; do
  [ ! -e "$l" ] || fail "$l is still there"
done
[ -d "$win/Start Menu/Programs" ] || fail "the Start Menu's programs folder is gone"
tr -d '\r' <"$win/zutsample.ini" | grep -q '^Keep=yes' || fail "the INI file lost another program's entry"
! grep -q 'Sample' "$win/zutsample.ini" || fail "the INI file still holds our entries"
! wine reg query "$key" >/dev/null 2>&1 || fail "the registration is still there"
[ -z "$(copies)" ] || fail "the temporary copy is still there: $(copies)"
echo "ok"
