#!/usr/bin/env bash
# End to end: the preparation dialog of install.exe under Wine expands sets made by zutset.
#   1. the whole set in one folder: no disk prompt; a screenshot mid-way, when the archive's
#      temporary copy lies in the run's fresh working folder; every payload file in that folder
#      when the wizard appears, install.exe and install.cfg beside them;
#   2. floppy swaps: each "Please Insert Disk #n" answered by swapping the segment in the folder;
#   3. a missing disk, then Cancel in the reader's question: "Error Expanding Files!!", no wizard;
#   4. Abort by a click on the dialog (and No, which lets the expansion finish);
#   5. a damaged segment: "Error Expanding Files!!".
# Exit codes: 1 where the user cancels (the wizard, the reader's question, Abort), 2 for the
# damaged segment.
#   prepare_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin "$1" "$2" "$3"
out=$4
root=$(cd "$(dirname "$0")/../.." && pwd)

# Two sets of the sample plus a larger file, which sorts after the picture, so the picture is on the
# main screen while it expands. In the long set the file is 36 MB (a few tenths of a second, longer
# than a hold's wait for the paint to reach the screen): the dialog is still expanding it for the
# screenshot and the abort click. The short set (a 6 MB file, a few disks) serves the disk swaps and
# the errors.
make_payload() {  # folder random-bytes
  cp -r "$root/examples/sample/payload" "$1"
  head -c "$2" /dev/urandom | base64 >"$1/video.dat"
}
config="$work/install.cfg"
sed 's/^File6=changes.txt~<SUBDOCS>/&\r\nFile7=video.dat~<INSTALLDIR>/' \
  "$root/examples/sample/install.cfg" >"$config"
make_payload "$work/payload" 4500000
make_payload "$work/long-payload" 27000000
make_set "$config" "$work/payload" "$work/set" --disk-size 1440000
make_set "$config" "$work/long-payload" "$work/long" --disk-size 1440000
segments=$(find "$work/set" -name 'zutsetup.*' | wc -l)
[ "$segments" -ge 3 ] || fail "the set has $segments segments, not three or more"

# While the wizard is up: the payload of the set that ran ($checked_set, $checked_payload).
wizard_checks() {
  expect_expanded "$checked_payload"
  cmp -s "$checked_set/install.exe" "$working_folder/install.exe" || fail "install.exe not copied"
  cmp -s "$checked_set/install.cfg" "$working_folder/install.cfg" || fail "install.cfg not copied"
  # (in a file: a run fed by a pipe holds in a subshell)
  echo "$working_folder" >>"$work/seen-folders"
}
no_wizard_and_gone() {  # log name
  ! grep -q 'caption="ZUT32 - Setup"' "$work/$1.log" || fail "$1: the wizard was shown"
  expect_no_working_folder "$1"
}

# 1. The whole set in one folder.
on_hold() {
  case $1 in
    shot)
      import -window root "$out/e2e-prepare.png" || echo "screenshot failed"
      # Mid-way: the archive's temporary copy lies in the run's own folder, none in Windows' Temp.
      find_working_folder
      [ -e "$working_folder/zutsetup.\$A\$" ] || fail "no temporary archive copy in $working_folder"
      [ -z "$(find "$temp_dir" -maxdepth 1 -iname 'zutsetup.$?$')" ] ||
        fail "temporary copies in $temp_dir"
      ;;
    wizard) wizard_checks ;;
  esac
}
checked_set="$work/long" checked_payload="$work/long-payload"
run_script "$work/long" whole <<'SCRIPT' || fail "whole set: driver"
window	Preparing ZUT Setup
box	video.dat
progress	Preparing ZUT Setup
hold	shot.ready	shot.go
window	ZUT32 - Setup
hold	wizard.ready	wizard.go
select	ZUT32 - Setup
press	Cancel
exit	1
SCRIPT
! grep -q 'Please Insert Disk' "$work/whole.log" || fail "whole set: a disk prompt was shown"
[ -s "$out/e2e-prepare.png" ] || fail "no screenshot of the dialog"
expect_no_working_folder "whole set"

# 2. Floppy swaps: the start folder holds install.exe, install.cfg and the current disk only.
checked_set="$work/set" checked_payload="$work/payload"
floppy="$work/floppy"
mkdir -p "$floppy"
cp "$work/set/install.exe" "$work/set/install.cfg" "$work/set/zutsetup.001" "$floppy/"
{
  for n in $(seq 2 "$segments"); do
    prev=$(printf 'zutsetup.%03d' $((n - 1))) next=$(printf 'zutsetup.%03d' "$n")
    printf 'box\tPlease Insert Disk #%d into Floppy Drive.\n' "$n"
    printf 'delete\t%s\n' "$prev"
    printf 'copy\t%s\t%s\n' "$(winepath -w "$work/set/$next")" "$next"
    printf 'press\tOK\n'
  done
  printf 'window\tZUT32 - Setup\nhold\twizard.ready\twizard.go\nselect\tZUT32 - Setup\npress\tCancel\nexit\t1\n'
} | run_script "$floppy" floppy || fail "floppy swaps: driver"
expect_no_working_folder "floppy swaps"

# 3. A missing disk: two prompts, the reader's question, Cancel.
rm -f "$floppy"/zutsetup.*
cp "$work/set/zutsetup.001" "$floppy/"
run_script "$floppy" missing <<'SCRIPT' || fail "missing disk: driver"
box	Please Insert Disk #2 into Floppy Drive.
press	OK
box	Please Insert Disk #2 into Floppy Drive.
press	OK
box	Unable to locate "zutsetup.002"
press	Cancel
box	Error Expanding Files!!
press	OK
exit	1
SCRIPT
no_wizard_and_gone missing

# 4. Abort during the expansion of the large file; then No, which lets it finish.
run_script "$work/long" abort <<'SCRIPT' || fail "abort: driver"
box	video.dat
progress	Preparing ZUT Setup
click	Preparing ZUT Setup	200	20
box	Abort Setup Process ?
press	Abort
exit	1
SCRIPT
no_wizard_and_gone abort
! grep -q 'Error Expanding Files' "$work/abort.log" || fail "abort: an error was reported"
checked_set="$work/long" checked_payload="$work/long-payload"
run_script "$work/long" no <<'SCRIPT' || fail "no: driver"
box	video.dat
progress	Preparing ZUT Setup
click	Preparing ZUT Setup	200	20
box	Abort Setup Process ?
press	No
window	ZUT32 - Setup
hold	wizard.ready	wizard.go
select	ZUT32 - Setup
press	Cancel
exit	1
SCRIPT

# 5. A damaged segment: one byte flipped inside compressed data.
damaged="$work/damaged"
cp -r "$work/set" "$damaged"
size=$(stat -c %s "$damaged/zutsetup.002")
byte=$(od -An -tu1 -j $((size / 2)) -N1 "$damaged/zutsetup.002" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 0x55)))" |
  dd of="$damaged/zutsetup.002" bs=1 seek=$((size / 2)) conv=notrunc status=none
run_script "$damaged" damaged <<'SCRIPT' || fail "damaged segment: driver"
box	Error Expanding Files!!
press	OK
exit	2
SCRIPT
no_wizard_and_gone damaged
# The set carries an integrity record: the file label names the damaged disk.
grep -q 'text="zutsetup.002 is damaged"' "$work/damaged.log" || fail "the damaged disk is not named"
# Each run that reached the wizard expanded into a folder of its own, gone at its end.
[ "$(wc -l <"$work/seen-folders")" -eq 3 ] || fail "working folders seen: $(cat "$work/seen-folders")"
[ "$(sort -u "$work/seen-folders" | wc -l)" -eq 3 ] ||
  fail "runs shared a working folder: $(cat "$work/seen-folders")"
while IFS= read -r f; do [ ! -e "$f" ] || fail "working folder $f left"; done <"$work/seen-folders"
echo "ok"
