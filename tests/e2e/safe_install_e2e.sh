#!/usr/bin/env bash
# End to end: what install.exe does when a run cannot finish, under Wine through its GUI.
#   1. Over an older installation, the run fails at its INI phase (the INI file's name is taken by
#      a folder): one message, and everything is as before: the older files back byte for byte
#      with their dates, the user's own file kept, no shortcut, no registration, no journal left;
#      exit code 4.
#   2. Over an older installation, a run killed half way (as by a power cut, while it asks whether
#      to replace a file): the journal is left in HKLM; the next start of install.exe finishes the
#      undo before anything else, and the install folder is as before, with no backups or journal
#      left. What a standard user may write changes nothing beyond what the journal holds:
#      journals planted in the Windows folder's Temp (where this installer once kept its own; one
#      pending, one ending as committed) and a killed run's leftovers edited there are not acted
#      upon; a backup edited after the kill is left alone, with the file it stood for.
#   3. A destination on a drive too small for the set (a small tmpfs mapped as drive S:): the
#      message names the drive, the wizard goes back to its destination page, nothing is written
#      there; Cancel then ends the program with exit code 6 (it was the space that stopped it).
#   4. The working folder on a volume too small (a small tmpfs over the account's temporary
#      folder): the message before anything is expanded, exit code 6, no working folder.
# Cases 3 and 4 mount tmpfs, which needs root; without it they are skipped with a note.
#   safe_install_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/install_walk.sh"
e2e_begin "$1" "$2" "$3"
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)
W=$WIZARD
header='ZUT Sample Application'
# The exit codes of a run that was undone and of one that found too little space.
ROLLED_BACK=${ZUT_EXIT_ROLLED_BACK:-4}
NO_SPACE=${ZUT_EXIT_NO_SPACE:-6}

mounts=()
small_cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -f "$WINEPREFIX/dosdevices/s:"
  e2e_cleanup
}
trap small_cleanup EXIT
# small_volume <folder> <bytes>: a tmpfs of that size on folder (false without the right to mount).
small_volume() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
}

wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
mkdir -p "$windows_dir/Start Menu/Programs" "$windows_dir/Desktop"
drive_c="$WINEPREFIX/drive_c"
key="HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
journal_key='HKLM\Software\ZUT Setup\Journal'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
links=("$windows_dir/Start Menu/Programs/ZUT Sample" "$windows_dir/Desktop/Sample "*.lnk
  "$windows_dir/Start Menu/Sample "*.lnk)
# config <install dir>: the sample, launching nothing.
config() {
  sed -e "s|^Install Dir=.*|Install Dir=${1//\\/\\\\}|" -e 's|^Launch=.*|Launch=|' \
    -e '/^\[Setup - Main\]/a Show Warning Screen=1' "$sample/install.cfg"
}
# snapshot <folder>: its files with sizes, dates and the digests of their contents.
snapshot() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0r md5sum)
}
# A machine without the product: what other tests in the same prefix installed goes, and Wine's
# session restarts (as after a reboot), so no process of an earlier run still holds its folders.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$drive_c/Program Files/ZUT Safe" "${links[@]}"
find "$windows_dir" -maxdepth 1 -iname zutsample.ini -exec rm -rf {} +
wine reg delete "$key" /f >/dev/null 2>&1 || true

# 1. An older installation, and a run that fails at its INI phase.
dest="$drive_c/Program Files/ZUT Safe"
mkdir -p "$dest/docs"
echo "the older readme" >"$dest/readme.txt"
echo "the older manual" >"$dest/docs/manual.txt"
echo "the user's own notes" >"$dest/my notes.txt"
touch -d '2001-02-03 04:05:06' "$dest/readme.txt" "$dest/docs/manual.txt" "$dest/my notes.txt"
before=$(snapshot "$dest")
mkdir "$windows_dir/zutsample.ini"
config 'ZUT Safe' >"$work/install.cfg"
make_set "$work/install.cfg" "$sample/payload" "$work/set"
install_walk "$work/set" ini-taken '' 'box	Unable to write to zutsample.ini
press	OK' 0 '' "$ROLLED_BACK" || fail "INI phase: driver"
grep -q "nothing was changed" "$work/ini-taken.log" ||
  echo "note: the driver's log does not show the message's text"
after=$(snapshot "$dest")
[ "$after" = "$before" ] || { diff <(echo "$before") <(echo "$after") || true; fail "INI phase: the install folder changed"; }
for l in "${links[@]}"; do [ ! -e "$l" ] || fail "INI phase: shortcut $l left"; done
! wine reg query "$key" >/dev/null 2>&1 || fail "INI phase: registration left"
[ -d "$windows_dir/zutsample.ini" ] || fail "INI phase: the folder in the INI file's place changed"
! wine reg query "$journal_key" >/dev/null 2>&1 || fail "INI phase: journal left"
expect_no_working_folder "INI phase"
rmdir "$windows_dir/zutsample.ini"
rm -rf "$dest"

# 2. A run killed half way: at the question whether to replace settings.ini (ask-flagged), the
# older readme has been replaced (its backup beside it) and the licence and the picture created.
mkdir -p "$dest"
echo "the older readme" >"$dest/readme.txt"
echo "the user's own settings" >"$dest/settings.ini"
echo "the user's own notes" >"$dest/my notes.txt"
touch -d '2001-02-03 04:05:06' "$dest/readme.txt" "$dest/settings.ini" "$dest/my notes.txt"
before=$(snapshot "$dest")
config 'ZUT Safe' >"$work/install.cfg"
rm -rf "$work/set"
make_set "$work/install.cfg" "$sample/payload" "$work/set"
install_walk "$work/set" killed '' 'box	File Already Exists (settings.ini)
kill' 0 '' 9 || fail "killed run: driver"
wine reg query "$journal_key" >/dev/null 2>&1 || fail "killed run: no journal in HKLM"
# Its working folder stays behind (private on Windows; no later run takes it up), the lock in it.
find_working_folder
killed_folder=$working_folder
lock="$working_folder/zutsetup.lck"
[ -e "$lock" ] || fail "killed run: no lock file left"
cmp -s "$sample/payload/readme.txt" "$dest/readme.txt" || fail "killed run: readme.txt not replaced yet"
# What a standard user could do meanwhile: journals of their own where every user may write, made
# to delete another program's file, move one of theirs into the system folder and write HKLM
# values (in the form this installer once read and in the form it keeps now); the killed run's
# leftovers in the working folder replaced.
victim="$drive_c/victim"
mkdir -p "$victim"
echo "another program's file" >"$victim/precious.txt"
echo "the attacker's program" >"$victim/evil.dll"
sys32=$(find "$windows_dir" -maxdepth 1 -iname system32 -type d | head -n1)
planted() {  # planted [committed]
  local f
  for f in '' '	-1'; do
    printf 'X\tC:\\victim\\precious.txt\tC:\\victim\\precious.txt.zbk\t\t0\t0%s\r\n' "$f"
    printf 'V\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Run\tEvil\t\t0\t0%s\r\n' "$f"
    printf 'R\tC:\\windows\\system32\\zutevil.dll\tC:\\victim\\evil.dll\t\t0\t0%s\r\n' "$f"
  done
  [ -z "${1:-}" ] || printf 'C\r\n'
}
planted >"$temp_dir/zutsetup.jnl"
# The working copies and the lock file (the run's backups of working copies are the later case's).
for f in "$working_folder"/*; do
  case $f in *.zbk*) ;; *) [ -f "$f" ] && echo "replaced by a user" >"$f" ;; esac
done
unattacked() {  # unattacked <case>: the planted journal was not acted upon
  [ "$(cat "$victim/precious.txt")" = "another program's file" ] || fail "$1: the victim changed"
  [ -e "$victim/evil.dll" ] && [ ! -e "$sys32/zutevil.dll" ] || fail "$1: a file moved into system32"
  ! wine reg query "$run_key" /v Evil >/dev/null 2>&1 || fail "$1: a Run value written"
  [ -e "$temp_dir/zutsetup.jnl" ] || fail "$1: the planted journal was touched"
}
run_script "$work/set" after-kill <<SCRIPT || fail "after the killed run: driver"
window	$W
push	$W	Cancel
gone	$W
exit	1
SCRIPT
after=$(snapshot "$dest")
[ "$after" = "$before" ] || { diff <(echo "$before") <(echo "$after") || true; fail "after the killed run: the install folder is not as before"; }
! wine reg query "$journal_key" >/dev/null 2>&1 || fail "after the killed run: journal left"
[ "$(working_folders)" = "$killed_folder" ] || fail "after the killed run: working folders $(working_folders)"
rm -rf "$killed_folder"
! wine reg query "$key" >/dev/null 2>&1 || fail "after the killed run: registered"
unattacked "after the killed run"

# The same kill; then the backup of the replaced readme edited (in a folder users may write it
# would be theirs to change), and the run's backups of its working copies too: the next start
# leaves those backups and the files they stood for alone, and undoes the rest.
install_walk "$work/set" killed-again '' 'box	File Already Exists (settings.ini)
kill' 0 '' 9 || fail "killed again: driver"
[ -e "$dest/readme.txt.zbk" ] || fail "killed again: no backup of readme.txt"
find_working_folder
echo "edited after the kill" >>"$dest/readme.txt.zbk"
for f in "$working_folder"/*.zbk*; do [ -f "$f" ] && echo "replaced by a user" >"$f"; done
edited=$(cat "$dest/readme.txt.zbk")
run_script "$work/set" after-edit <<SCRIPT || fail "after the edited backup: driver"
window	$W
push	$W	Cancel
gone	$W
exit	1
SCRIPT
cmp -s "$sample/payload/readme.txt" "$dest/readme.txt" || fail "after the edited backup: readme.txt changed"
[ "$(cat "$dest/readme.txt.zbk")" = "$edited" ] || fail "after the edited backup: the backup changed"
for f in settings.ini "my notes.txt"; do
  [ "$(grep -F "./$f " <<<"$(snapshot "$dest")")" = "$(grep -F "./$f " <<<"$before")" ] ||
    fail "after the edited backup: $f not as before"
done
[ ! -e "$dest/license.txt" ] || fail "after the edited backup: the rest not undone"
# Not finished: the journal stays for a later start (and a later run drops it).
wine reg query "$journal_key" >/dev/null 2>&1 || fail "after the edited backup: journal gone"
wine reg delete 'HKLM\Software\ZUT Setup' /f >/dev/null 2>&1
[ "$(working_folders)" = "$working_folder" ] || fail "after the edited backup: working folders $(working_folders)"
rm -rf "$working_folder"
unattacked "after the edited backup"

# A planted journal that ends as committed, and no journal in HKLM: nothing is done.
planted committed >"$temp_dir/zutsetup.jnl"
run_script "$work/set" planted-committed <<SCRIPT || fail "planted committed journal: driver"
window	$W
push	$W	Cancel
gone	$W
exit	1
SCRIPT
unattacked "planted committed journal"
expect_no_working_folder "planted committed journal"
rm -rf "$dest" "$victim" "$temp_dir/zutsetup.jnl"

# 3. A destination drive too small.
# Smaller than what the run writes there: the payload and the copy of install.exe.
if small_volume "$work/small" 64k; then
  ln -sfn "$work/small" "$WINEPREFIX/dosdevices/s:"
  config 'S:\ZUT Small' >"$work/install.cfg"
  rm -rf "$work/set"
  make_set "$work/install.cfg" "$sample/payload" "$work/set"
  run_script "$work/set" small-destination <<SCRIPT || fail "small destination: driver"
window	$W
push	$W	Next
push	$W	Accept
enabled	$W	Next	1
push	$W	Next
expect	$W	Add Shortcut to Desktop?
push	$W	Next
enabled	$W	Install	1
push	$W	Install
box	Not enough free space on drive S: to install the program
press	OK
enabled	$W	Browse	1
push	$W	Cancel
gone	$W
exit	$NO_SPACE
SCRIPT
  [ -z "$(ls -A "$work/small")" ] || fail "small destination: something was written: $(ls -A "$work/small")"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "small destination: registered"
else
  echo "note: cannot mount tmpfs here (not root?): the small destination drive is not tested"
fi

# 4. The working folder on a volume too small.
if small_volume "$user_temp" 512k; then
  config 'ZUT Safe' >"$work/install.cfg"
  rm -rf "$work/set"
  make_set "$work/install.cfg" "$sample/payload" "$work/set"
  run_script "$work/set" small-working <<SCRIPT || fail "small working folder: driver"
box	Not enough free space on drive C: to expand the setup files
press	OK
exit	$NO_SPACE
SCRIPT
  expect_no_working_folder "small working folder"
  [ ! -e "$dest" ] || fail "small working folder: something installed"
else
  echo "note: cannot mount tmpfs here (not root?): the small working folder is not tested"
fi
echo "ok"
