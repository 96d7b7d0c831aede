#!/usr/bin/env bash
# End to end: uninstaller.exe under Wine on an installed sample product. The machine is set up as
# an installation of examples/sample leaves it (files, the installer copies, shortcuts, INI
# entries, uninstall.cfg, the registration); a file of the user's own is added to the install
# folder. The registered "UninstallString" is read from the registry and started as Windows
# starts it. A first run answered No changes nothing; a second run answered Yes removes every
# installed file, shortcut, INI entry, emptied folder and the registration, keeps the user's
# file and the INI file's other entries, lists the user's file, and leaves no temporary copy.
#   uninstall_e2e.sh <uninstaller.exe> <zut_e2e_driver.exe> <build dir>
set -euo pipefail
uninstaller=$1 driver=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

cleanup() {
  [ -n "${own_wine:-}" ] && stop_wine
  [ -n "${own_display:-}" ] && stop_display
  [ -n "${work:-}" ] && rm -rf "$work"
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
winwin='C:\windows'
programs="$win/Start Menu/Programs/ZUT Sample"

crlf() { sed 's/$/\r/'; }

# --- The installed product, as the installation leaves it ------------------------------------
mkdir -p "$install/docs" "$win/Desktop" "$programs"
for f in readme.txt license.txt logo.bmp settings.ini; do
  cp "$here/../../examples/sample/payload/$f" "$install/$f" 2>/dev/null || echo "$f" >"$install/$f"
done
echo manual >"$install/docs/manual.txt"
echo changes >"$install/docs/changes.txt"
echo "not a real installer" >"$install/install.exe"
cp "$uninstaller" "$install/uninstaller.exe"
# The set's copy of install.cfg names the uninstaller as a file of the install folder.
{ cat "$here/../../examples/sample/install.cfg"; } | tr -d '\r' |
  sed 's/^File6=changes.txt~<SUBDOCS>$/File6=changes.txt~<SUBDOCS>\nFile7=uninstaller.exe~<INSTALLDIR>/' |
  crlf >"$install/install.cfg"
grep -q 'File7=uninstaller.exe' "$install/install.cfg" || fail "sample install.cfg has changed"
for l in "$win/Desktop/Sample Read Me.lnk" "$win/Start Menu/Sample Read Me.lnk" \
  "$win/Start Menu/Sample Manual.lnk" "$programs/Sample Read Me.lnk" "$programs/Sample Manual.lnk"; do
  echo link >"$l"
done
crlf >"$install/uninstall.cfg" <<EOF
[UNINS]
$wininstall\\*.*=
$wininstall\\docs\\manual.txt=
$wininstall\\docs\\changes.txt=
$winwin\\Desktop\\Sample Read Me.*=
$winwin\\Start Menu\\Sample Read Me.*=
$winwin\\Start Menu\\Programs\\ZUT Sample\\Sample Read Me.*=
$winwin\\Start Menu\\Sample Manual.*=
$winwin\\Start Menu\\Programs\\ZUT Sample\\Sample Manual.*=
$winwin\\zutsample.ini=
[Folders]
$winwin\\Start Menu\\Programs\\ZUT Sample=
EOF
# The INI file: our two entries, and one of another program's.
crlf >"$win/zutsample.ini" <<EOF
[Sample]
InstallFolder=$wininstall\\readme.txt
Manual=$wininstall\\docs\\manual.txt
[Other Program]
Keep=yes
EOF
wine reg add "$key" /v DisplayName /d "$header" /f >/dev/null
wine reg add "$key" /v UninstallString /d "$wininstall\\uninstaller.exe $header" /f >/dev/null
# The user's own file.
echo "mine" >"$install/my notes.txt"

# The command as registered, read back from the registry.
command=$(wine reg query "$key" /v UninstallString | tr -d '\r' |
  sed -n 's/^ *UninstallString *REG_SZ *//p')
echo "UninstallString: $command"
[ "$command" = "$wininstall\\uninstaller.exe $header" ] || fail "registration not readable"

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
