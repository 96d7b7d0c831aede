#!/usr/bin/env bash
# End to end: install.exe under Wine from a set made by zutset, walked through the GUI as a user
# would, and the machine checked afterwards.
#   1. The sample (examples/sample, its launch target replaced by a marker program): every file
#      byte-identical in its folder; install.exe and install.cfg in the install folder; each
#      shortcut read back through IShellLinkW; the INI entries; uninstall.cfg line by line; the
#      registry values; the launched marker; exit code 0 and the working folder gone.
#   2. Installing over it with the ask-flagged settings.ini changed: No keeps it, Yes replaces it.
#   3. A network install (Work Station Prompt=1, the network choice): exactly the [WorkStation]
#      files.
#   4. A destination file held open by another process: "ERROR on readme.txt", the rest installed.
# Screenshots of the pages go to <build dir>/e2e-install/.
#   full_install_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir> <zut_e2e_helper.exe>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/install_walk.sh"
e2e_begin "$1" "$2" "$3"
out=$4 helper=$5
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)
shots="$out/e2e-install"
mkdir -p "$shots"
rm -f "$shots"/*.png

wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
mkdir -p "$windows_dir/Start Menu/Programs" "$windows_dir/Desktop"
drive_c="$WINEPREFIX/drive_c"
W=$WIZARD
header='ZUT Sample Application'

payload="$work/payload"
cp -r "$sample/payload" "$payload"
cp "$helper" "$payload/marker.exe"
# config <install dir> <extra main keys>: the sample with the marker as its launch target; the
# install folder is a folder of C:\Program Files.
config() {
  # Backslashes doubled: sed would take them as escapes in the replacement.
  sed -e "s|^Install Dir=.*|Install Dir=${1//\\/\\\\}|" -e 's|^Launch=.*|Launch=<INSTALLDIR>marker.exe|' \
    -e '/^File6=/a File7=marker.exe~<INSTALLDIR>' -e "/^\\[Setup - Main\\]/a $2" \
    "$sample/install.cfg"
}

on_hold() { import -window root "$shots/$1.png" || echo "screenshot $1 failed"; }
walk() { install_walk "$work/set" "$@"; }

# What an earlier run in the same Wine prefix left (scripts/test runs every test in one prefix,
# and another test installs the sample too) would turn the first installation into an
# installation over it: the test starts from a machine without the product.
rm -rf "$drive_c/Program Files/ZUT Sample" "$drive_c/Program Files/Network Client" \
  "$drive_c/Program Files/Held" "$windows_dir/Start Menu/Programs/ZUT Sample" \
  "$windows_dir/Desktop/Sample "*.lnk "$windows_dir/Start Menu/Sample "*.lnk
find "$windows_dir" -maxdepth 1 -iname zutsample.ini -delete
wine reg delete "HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header" /f \
  >/dev/null 2>&1 || true

# 1. The sample, from start to end.
config 'ZUT Sample' 'Show Warning Screen=1' >"$work/install.cfg"
make_set "$work/install.cfg" "$payload" "$work/set" --disk-size 65536
[ "$(ls "$work/set" | grep -ci '^zutsetup\.[0-9]')" -ge 3 ] || fail "fewer than three disks"
walk sample '' '' || fail "sample: driver"
dest="$drive_c/Program Files/ZUT Sample"
for f in readme.txt license.txt logo.bmp settings.ini marker.exe; do
  cmp -s "$payload/$f" "$dest/$f" || fail "sample: $f not installed intact"
done
for f in manual.txt changes.txt; do
  cmp -s "$payload/docs/$f" "$dest/docs/$f" || fail "sample: docs/$f not installed intact"
done
cmp -s "$work/set/install.exe" "$dest/install.exe" || fail "sample: install.exe not in the install folder"
cmp -s "$work/set/install.cfg" "$dest/install.cfg" || fail "sample: install.cfg not in the install folder"
win='C:\windows'
# link <file> <target> <icon>
check_link() {
  local lnk=$1 target=$2 icon=$3
  [ -e "$lnk" ] || fail "no shortcut $lnk"
  (cd "$work" && wine "$helper" lnk "$(winepath -w "$lnk")" "$(winepath -w "$work/lnk.txt")")
  local got
  got=$(tr -d '\r' <"$work/lnk.txt")
  [ "$got" = "$(printf '%s\n%s\n%s' "$target" "${target%\\*}\\" "$icon")" ] ||
    [ "$got" = "$(printf '%s\n%s\n%s' "$target" "${target%\\*}" "$icon")" ] ||
    fail "shortcut $lnk reads back as: $got"
}
D='C:\Program Files\ZUT Sample'
check_link "$windows_dir/Start Menu/Programs/ZUT Sample/Sample Read Me.lnk" "$D\\readme.txt" "$D\\readme.txt"
check_link "$windows_dir/Desktop/Sample Read Me.lnk" "$D\\readme.txt" "$D\\readme.txt"
check_link "$windows_dir/Start Menu/Sample Read Me.lnk" "$D\\readme.txt" "$D\\readme.txt"
check_link "$windows_dir/Start Menu/Programs/ZUT Sample/Sample Manual.lnk" "$D\\docs\\manual.txt" \
  "$D\\docs\\manual.txt"
[ ! -e "$windows_dir/Desktop/Sample Manual.lnk" ] || fail "a desktop shortcut nobody asked for"
ini=$(find "$windows_dir" -maxdepth 1 -iname zutsample.ini | head -n1)
tr -d '\r' <"$ini" | grep -qxF "InstallFolder=$D\\readme.txt" || fail "INI entry InstallFolder"
tr -d '\r' <"$ini" | grep -qxF "Manual=$D\\docs\\manual.txt" || fail "INI entry Manual"
# UTF-8 with its byte-order mark.
expected="$(printf '\xEF\xBB\xBF')[UNINS]
$D\\*.*=
$D\\docs\\manual.txt=
$D\\docs\\changes.txt=
$win\\Desktop\\Sample Read Me.*=
$win\\Start Menu\\Sample Read Me.*=
$win\\Start Menu\\Programs\\ZUT Sample\\Sample Read Me.*=
$win\\Start Menu\\Sample Manual.*=
$win\\Start Menu\\Programs\\ZUT Sample\\Sample Manual.*=
$win\\zutsample.ini=
[Folders]
$win\\Start Menu\\Programs\\ZUT Sample="
got=$(tr -d '\r' <"$dest/uninstall.cfg" | sed '/^$/d')
[ "$got" = "$expected" ] || { diff <(echo "$expected") <(echo "$got") || true; fail "uninstall.cfg"; }
key="HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
wine reg query "$key" /v DisplayName 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$header\$" ||
  fail "DisplayName"
wine reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' |
  grep -qF "\"$D\\uninstaller.exe\" $header" || fail "UninstallString"
for _ in $(seq 100); do [ -e "$dest/launched.txt" ] && break; sleep 0.1; done
[ -e "$dest/launched.txt" ] || fail "the launch target did not run"
expect_no_working_folder "the installation"

# 2. Over the installation, with the ask-flagged file changed by the user.
echo "the user's own settings" >"$dest/settings.ini"
ask='box	File Already Exists (settings.ini). Overwrite?'
walk again-no '' "$ask
press	No" || fail "again, No: driver"
grep -q "the user's own settings" "$dest/settings.ini" || fail "No replaced settings.ini"
walk again-yes '' "$ask
press	Yes" || fail "again, Yes: driver"
cmp -s "$payload/settings.ini" "$dest/settings.ini" || fail "Yes did not replace settings.ini"

# 3. A network install: exactly the [WorkStation] files.
config 'Network Client' 'Work Station Prompt=1' | sed 's|^Launch=.*|Launch=|' >"$work/install.cfg"
printf '\r\n[WorkStation]\r\nW1=readme.txt~<INSTALLDIR>\r\nW2=manual.txt~<SUBDOCS>\r\n' >>"$work/install.cfg"
rm -rf "$work/set"
make_set "$work/install.cfg" "$payload" "$work/set" --disk-size 65536
walk network "expect	$W	What type of install to Execute
push	$W	Only Files need to run from Network will be installed
push	$W	Next" '' || fail "network: driver"
got=$(cd "$drive_c/Program Files/Network Client" && find . -type f | sort | tr '\n' ' ')
[ "$got" = "./docs/manual.txt ./install.cfg ./install.exe ./readme.txt ./uninstall.cfg " ] ||
  fail "network install holds: $got"

# 4. A file held open by another process.
config 'Held' 'Show Warning Screen=1' | sed 's|^Launch=.*|Launch=|' >"$work/install.cfg"
rm -rf "$work/set"
make_set "$work/install.cfg" "$payload" "$work/set" --disk-size 65536
mkdir -p "$drive_c/Program Files/Held"
echo "in use" >"$drive_c/Program Files/Held/readme.txt"
(cd "$work" && exec wine "$helper" hold 'C:\Program Files\Held\readme.txt' "$(winepath -w "$work/held")" 120000) &
holder=$!
for _ in $(seq 300); do [ -e "$work/held" ] && break; sleep 0.1; done
[ -e "$work/held" ] || fail "the holder did not start"
# Installed but for one file: exit code 3.
walk held '' 'box	ERROR on readme.txt
press	OK' 0 '' 3 || fail "held: driver"
kill "$holder" 2>/dev/null || true
grep -q "in use" "$drive_c/Program Files/Held/readme.txt" || fail "the held file changed"
for f in license.txt logo.bmp settings.ini docs/manual.txt docs/changes.txt install.exe; do
  [ -e "$drive_c/Program Files/Held/$f" ] || fail "held: $f not installed"
done
echo "ok"
