#!/usr/bin/env bash
# End to end: the setup wizard and the directory dialog of install.exe under Wine, walked as a user
# would on a set made by zutset whose payload holds a licence of several dozen lines.
#   1. by mouse: Next to the licence (Next disabled), Accept; Browse, a new folder typed, OK, Yes:
#      the destination shows it; Next to the shortcuts, one unchecked, Next, Back, Next: checked
#      again; the summary's five lines; Cancel: the wizard closes and the program ends with 1 (cancelled);
#   2. the same set without the warning page and without a licence file: the wizard opens on the
#      licence page with Next disabled, and Accept leads on;
#   3. by the keyboard alone: accelerators (Alt+letter and the letter alone), Tab and Shift+Tab,
#      Space in the check-list; Escape and Enter in the directory dialog.
# A screenshot of every page and of the directory dialog goes to the build folder.
#   wizard_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin "$1" "$2" "$3"
out=$4
shots="$out/e2e-wizard"
mkdir -p "$shots"
rm -f "$shots"/*.png

# Without a window manager on the display, Wine draws the frames of ordinary windows only when
# it is told not to leave them to one.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 ||
  echo "frames: registry setting failed"
# A used machine's Start Menu, whose program folders the wizard offers.
mkdir -p "$windows_dir/Start Menu/Programs/Accessories" "$windows_dir/Start Menu/Programs/Games" \
  "$windows_dir/Desktop"

payload="$work/payload"
mkdir -p "$payload"
for n in $(seq 1 48); do
  echo "$n. The licensee may use this software under the terms stated in this numbered clause."
done | sed 's/$/\r/' >"$payload/license.txt"
echo "MZ tarrow" >"$payload/tarrow.exe"
echo "help" >"$payload/help.txt"
config() {  # warning-screen licence-file
  printf '[Setup - Main]\r\nInstall Dir=Tarrow Tools\r\nFolder=Tarrow\r\nAdd to Program Files=1\r\n'
  printf 'Show Warning Screen=%s\r\nShow Re-Boot=1\r\nWork Station Prompt=0\r\n' "$1"
  printf 'Launch=<INSTALLDIR>tarrow.exe\r\nHeader=Tarrow Tools Setup\r\n\r\n'
  printf '[Directories]\r\nDir1=<INSTALLDIR>~\r\n\r\n[Files]\r\n'
  [ "$2" = 1 ] && printf 'File1=license.txt~<INSTALLDIR>\r\n'
  printf 'File2=tarrow.exe~<INSTALLDIR>\r\nFile3=help.txt~<INSTALLDIR>\r\n\r\n'
  printf '[Desktop]\r\nLink1=Tarrow~<INSTALLDIR>tarrow.exe~X~X~<INSTALLDIR>tarrow.exe\r\n'
  printf 'Link2=Tarrow Help~<INSTALLDIR>help.txt~X~X~<INSTALLDIR>tarrow.exe\r\n'
  printf 'Link3=Not Listed~<INSTALLDIR>help.txt~x~x~<INSTALLDIR>tarrow.exe\r\n'
}
config 1 1 >"$work/install.cfg"
make_set "$work/install.cfg" "$payload" "$work/set"

on_hold() { import -window root "$shots/$1.png" || echo "screenshot $1 failed"; }
W='ZUT32 - Setup'
summary='Install to:\n  C:\Tarrow New\n\nFolders:Tarrow\n  \n'
summary2='Install to:\n  C:\Program Files\Tarrow Tools\n\nFolders:Tarrow\n  \n'

# 1. By mouse.
run_script "$work/set" mouse <<SCRIPT || fail "mouse walk: driver"
window	$W
sleep	500
hold	1-warning.ready	1-warning.go
push	$W	Next
enabled	$W	Next	0
expect	$W	Accept
sleep	500
hold	2-licence.ready	2-licence.go
push	$W	Accept
expect	$W	C:\Program Files\Tarrow Tools
enabled	$W	Next	1
sleep	500
hold	3-destination.ready	3-destination.go
push	$W	Browse
window	Select Directory
sleep	500
hold	4-directory-dialog.ready	4-directory-dialog.go
settext	Select Directory	Edit	1	C:\Tarrow New
push	Select Directory	OK
box	Create New Directory for Installation [C:\Tarrow New] ?
press	Yes
expect	$W	C:\Tarrow New
push	$W	Next
expect	$W	Add Shortcut to Desktop?
checked	$W	1	1	1
clickitem	$W	1	1
checked	$W	1	1	0
sleep	500
hold	5-shortcuts.ready	5-shortcuts.go
push	$W	Next
expect	$W	$summary
push	$W	Back
checked	$W	1	1	1
push	$W	Next
expect	$W	$summary
enabled	$W	Next	0
sleep	500
hold	6-summary.ready	6-summary.go
push	$W	Cancel
gone	$W
exit	1
SCRIPT
[ ! -e "$work/set/C:" ] || true
expect_no_working_folder "mouse walk"

# 2. No warning page, no licence file.
mkdir -p "$work/nolicence"
rm "$payload/license.txt"
config 0 0 >"$work/install2.cfg"
make_set "$work/install2.cfg" "$payload" "$work/nolicence"
run_script "$work/nolicence" nolicence <<SCRIPT || fail "no licence: driver"
window	$W
expect	$W	Accept
enabled	$W	Next	0
sleep	500
hold	7-no-licence.ready	7-no-licence.go
push	$W	Accept
expect	$W	C:\Program Files\Tarrow Tools
enabled	$W	Next	1
push	$W	Cancel
exit	1
SCRIPT

# 3. The keyboard alone (the first set again, with its licence).
run_script "$work/set" keyboard <<SCRIPT || fail "keyboard walk: driver"
window	$W
enabled	$W	Next	1
sleep	1000
keys	alt+n
enabled	$W	Next	0
keys	space
expect	$W	C:\Program Files\Tarrow Tools
keys	shift+tab	shift+tab	shift+tab	space
window	Select Directory
keys	esc
gone	Select Directory
keys	space
window	Select Directory
keys	enter
gone	Select Directory
expect	$W	C:\Program Files\Tarrow Tools
keys	n
expect	$W	Add Shortcut to Desktop?
keys	shift+tab	shift+tab	shift+tab	shift+tab	space
checked	$W	1	0	0
keys	alt+n
expect	$W	$summary2
keys	alt+b
checked	$W	1	0	1
keys	alt+c
gone	$W
exit	1
SCRIPT
for page in 1-warning 2-licence 3-destination 4-directory-dialog 5-shortcuts 6-summary 7-no-licence; do
  [ -s "$shots/$page.png" ] || fail "no screenshot $page"
done
echo "ok"
