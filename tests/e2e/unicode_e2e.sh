#!/usr/bin/env bash
# End to end: a payload and configuration in several scripts (accented Latin, Greek, Cyrillic,
# Japanese: file names, a subfolder, the install folder, the program folder, a shortcut name, the
# header, an INI section, key and value) under Wine, whose ANSI code page (Windows-1252) holds
# only the Latin part.
#   1. install.cfg in UTF-8 without the byte-order mark, installed silently into a Japanese /D=
#      folder: every name right on disk, in the registration's values (read back through
#      RegGetValueW), in the shortcuts (read back through IShellLinkW), in the INI file (read back
#      through GetPrivateProfileStringW; the new file is UTF-16 with its mark), in the /LOG= file;
#      then removed whole by the quiet uninstall.
#   2. The same in UTF-8 with the mark, through the wizard (its Install Dir a Japanese folder): the
#      same names on disk and in the registration; screenshots of the main screen and the pages
#      with the glyphs (a fallback font that has them, linked to Wine's own) in
#      <build dir>/e2e-unicode/; removed by the uninstaller.
#   3. An install.cfg in Windows-1252 (accented Latin): installs as it always has.
#   unicode_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir> <uninstaller.exe>
#                  <zut_e2e_helper.exe>
set -euo pipefail
# Names go to and come from Wine in UTF-8.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/install_walk.sh"
e2e_begin "$1" "$2" "$3"
out=$4 uninstaller=$5 helper=$6
shots="$out/e2e-unicode"
mkdir -p "$shots"
rm -f "$shots"/*.png "$shots"/*.geometry
use_unicode_font

c=$WINEPREFIX/drive_c
win=$windows_dir
latin='Café naïve' greek='Ελληνικά' cyrillic='Кириллица' japanese='日本語'
header="Quill $latin $greek $cyrillic $japanese"
folder="Quill $japanese $greek"
link="Quill $cyrillic $japanese"
key="Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
D="C:\\$japanese Apps\\Quill $latin"
dest="$c/$japanese Apps/Quill $latin"
programs="$win/Start Menu/Programs/$folder"
mkdir -p "$win/Desktop" "$win/Start Menu/Programs"
rm -rf "$c/$japanese Apps" "$programs" "$win/Desktop/Quill "*.lnk "$win/Start Menu/Quill "*.lnk
find "$win" -maxdepth 1 -iname quill.ini -delete
wine reg delete "HKLM\\$key" /f >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true

payload="$work/payload"
mkdir -p "$payload/$japanese"
files=(readme.txt "$latin.txt" "$greek.txt" "$cyrillic.txt" "$japanese/説明.txt")
for f in "${files[@]}"; do printf 'Quill: %s\r\n' "$f" >"$payload/$f"; done
printf 'Quill licence\r\n%s\r\n%s\r\n%s\r\n%s\r\n' "$latin" "$greek" "$cyrillic" "$japanese" \
  >"$payload/license.txt"
# config <install dir>: the configuration, in UTF-8.
config() {
  cat <<CFG
[Setup - Main]
Install Dir=$1
INI File=quill.ini
Folder=$folder
Show Warning Screen=1
Show Re-Boot=0
Header=$header
Header2=$greek $cyrillic $japanese $latin

[Directories]
Dir1=<INSTALLDIR>~
Dir2=<SUBJP>~$japanese

[Files]
File1=readme.txt~<INSTALLDIR>
File2=license.txt~<INSTALLDIR>
File3=$latin.txt~<INSTALLDIR>
File4=$greek.txt~<INSTALLDIR>
File5=$cyrillic.txt~<INSTALLDIR>
File6=説明.txt~<SUBJP>

[Desktop]
Link1=$link~<INSTALLDIR>$cyrillic.txt~X~X~<INSTALLDIR>$cyrillic.txt

[INI - Setup]
Ini1=$greek~Καφές $japanese~<SUBJP>説明.txt
CFG
}

# helper <mode> <args...>: what the helper reads back, in UTF-8.
helper() {
  rm -f "$work/helper.txt"
  (cd "$work" && wine "$helper" "$@" "$(winepath -w "$work/helper.txt")") >/dev/null 2>&1 || true
  tr -d '\r' <"$work/helper.txt" 2>/dev/null || true
}
# installed <D> <dest> <what>: every name of the installation in its place.
installed() {
  local D=$1 dest=$2 what=$3 f
  for f in "${files[@]}" license.txt; do
    cmp -s "$payload/$f" "$dest/$f" || fail "$what: $f not installed into $dest"
  done
  for f in install.exe install.cfg uninstall.cfg uninstaller.exe; do
    [ -f "$dest/$f" ] || fail "$what: no $f in $dest"
  done
  head -c 3 "$dest/uninstall.cfg" | cmp -s - <(printf '\xEF\xBB\xBF') ||
    fail "$what: uninstall.cfg is not UTF-8 with its mark"
  grep -qF "$D\\*.*=" "$dest/uninstall.cfg" || fail "$what: uninstall.cfg does not name $D"
  [ "$(helper reg "$key" DisplayName)" = "$header" ] || fail "$what: DisplayName $(helper reg "$key" DisplayName)"
  [ "$(helper reg "$key" InstallLocation)" = "$D" ] || fail "$what: InstallLocation"
  [ "$(helper reg "$key" UninstallString)" = "\"$D\\uninstaller.exe\" $header" ] ||
    fail "$what: UninstallString $(helper reg "$key" UninstallString)"
  for l in "$win/Desktop/$link.lnk" "$win/Start Menu/$link.lnk" "$programs/$link.lnk"; do
    [ -f "$l" ] || fail "$what: no shortcut $l"
  done
  local back
  back=$(helper lnk "$(winepath -w "$programs/$link.lnk")")
  echo "--- $link.lnk"; echo "$back"
  [ "$(sed -n 1p <<<"$back")" = "$D\\$cyrillic.txt" ] || fail "$what: the shortcut's target"
  [ "$(sed -n 2p <<<"$back")" = "$D" ] || [ "$(sed -n 2p <<<"$back")" = "$D\\" ] ||
    fail "$what: the shortcut's folder"
  local ini
  ini=$(find "$win" -maxdepth 1 -iname quill.ini | head -n1)
  [ -n "$ini" ] || fail "$what: no quill.ini"
  head -c 2 "$ini" | cmp -s - <(printf '\xFF\xFE') || fail "$what: quill.ini is not UTF-16"
  [ "$(helper ini "$(winepath -w "$ini")" "$greek" "Καφές $japanese")" = "$D\\$japanese\\説明.txt" ] ||
    fail "$what: INI entry: $(helper ini "$(winepath -w "$ini")" "$greek" "Καφές $japanese")"
}
# removed <dest> <what>: the uninstaller took everything it made.
removed() {
  local dest=$1 what=$2
  # (The uninstaller that ran from the folder goes at the next start of Windows.)
  local left
  left=$(cd "$dest" 2>/dev/null && find . -mindepth 1 ! -name uninstaller.exe | tr '\n' ' ')
  [ -z "$left" ] || fail "$what: left $left"
  for l in "$win/Desktop/$link.lnk" "$win/Start Menu/$link.lnk" "$programs"; do
    [ ! -e "$l" ] || fail "$what: $l is still there"
  done
  [ "$(helper reg "$key" DisplayName)" = "<absent>" ] || fail "$what: the registration is still there"
  local ini
  ini=$(find "$win" -maxdepth 1 -iname quill.ini | head -n1)
  [ -z "$ini" ] || [ "$(helper ini "$(winepath -w "$ini")" "$greek" "Καφές $japanese")" = "<absent>" ] ||
    fail "$what: the INI entry is still there"
}
cp "$driver" "$work/driver.exe"
# start <name> <command line>: as a script starts it, from the set's folder; the exit code goes
# to $code.
start() {
  (cd "$work/set" && exec wine "$work/driver.exe" start "$2" 120000) >"$work/$1.run" 2>&1 || true
  echo "--- $1: $2"
  cat "$work/$1.run"
  code=$(tr -d '\r' <"$work/$1.run" | sed -n 's/^exit code //p')
}

# 1. UTF-8 without the mark, silent into a Japanese folder.
config 'Quill' >"$work/install.cfg"
make_set "$work/install.cfg" "$payload" "$work/set" --uninstaller "$uninstaller"
head -c 3 "$work/set/install.cfg" | cmp -s - <(printf '\xEF\xBB\xBF') ||
  fail "the set's install.cfg is not UTF-8 with its mark"
exe=$(winepath -w "$work/set/install.exe")
log=$(winepath -w "$work/install.log")
start silent "\"$exe\" /S /LOG=\"$log\" /D=$D"
[ "$code" = 0 ] || fail "silent: exit code $code"
installed "$D" "$dest" silent
echo "--- install.log"; tr -d '\r' <"$work/install.log"
for f in readme.txt "$latin.txt" "$greek.txt" "$cyrillic.txt" "$japanese\\説明.txt" uninstaller.exe; do
  tr -d '\r' <"$work/install.log" | grep -qxF "File: $D\\$f" || fail "the log does not name $D\\$f"
done
tr -d '\r' <"$work/install.log" | grep -qF "Registry: HKLM\\$key DisplayName=$header" ||
  fail "the log does not name the registration"
start quiet "\"$D\\uninstaller.exe\" /S $header"
[ "$code" = 0 ] || fail "quiet uninstall: exit code $code"
removed "$dest" "quiet uninstall"

# 2. UTF-8 with the mark, through the wizard, into the Japanese folder it offers.
printf '\xEF\xBB\xBF' >"$work/install.cfg"
config "$D" >>"$work/install.cfg"
rm -rf "$work/set"
make_set "$work/install.cfg" "$payload" "$work/set" --uninstaller "$uninstaller"
# on_hold <walk>-<n>-<screen>: the whole screen, and where the screen's own window lies.
on_hold() {
  local caption=$WIZARD
  case $1 in
    *-main) caption='ZUT 32Bit Installer' ;;
    *-preparation) caption='Preparing ZUT Setup' ;;
    *-directory) caption='Select Directory' ;;
  esac
  import -window root "$shots/$1.png" || echo "screenshot $1 failed"
  window_geometry "$caption" >"$shots/$1.geometry"
}
install_walk "$work/set" unicode '' '' 1 || fail "wizard: driver"
installed "$D" "$dest" wizard
start uninstall "\"$D\\uninstaller.exe\" /S $header"
[ "$code" = 0 ] || fail "uninstall: exit code $code"
removed "$dest" uninstall

# 3. Windows-1252, as sets have always been written: accented Latin only.
printf '[Setup - Main]\r\nInstall Dir=Caf\xe9\r\nFolder=Caf\xe9 Tools\r\nShow Warning Screen=0\r\nHeader=Caf\xe9 na\xefve\r\n[Directories]\r\nDir1=<INSTALLDIR>~\r\n[Files]\r\nFile1=readme.txt~<INSTALLDIR>\r\n' \
  >"$work/install.cfg"
rm -rf "$work/set"
make_set "$work/install.cfg" "$payload" "$work/set" --uninstaller "$uninstaller"
start ansi "\"$exe\" /S /D=C:\\Café"
[ "$code" = 0 ] || fail "Windows-1252: exit code $code"
cmp -s "$payload/readme.txt" "$c/Café/readme.txt" || fail "Windows-1252: readme.txt not in C:\\Café"
key="Software\\Microsoft\\Windows\\currentversion\\uninstall\\Café naïve"
[ "$(helper reg "$key" DisplayName)" = "Café naïve" ] || fail "Windows-1252: DisplayName"
start ansi-uninstall "\"C:\\Café\\uninstaller.exe\" /S Café naïve"
[ "$code" = 0 ] || fail "Windows-1252 uninstall: exit code $code"
[ ! -e "$c/Café/readme.txt" ] || fail "Windows-1252: not removed"
echo "ok"
