# The walk through install.exe as a user makes it, from the first wizard page to the end of the
# installation run; shared by the full installation run (tests/e2e) and scripts/demo.
# shellcheck shell=bash
# Needs e2e_lib.sh (run_script) sourced first.

WIZARD='ZUT32 - Setup'

# install_walk <set folder> <name> <steps before Install> <steps after Install> [tour [disks
# [exit code]]]
# Runs install.exe of the set and walks it: Next past the warning, Accept the licence, the
# destination as offered, the shortcuts as offered, <steps before Install> (on the page after the
# shortcuts), Install, <steps after Install> (boxes of the run), and waits for the program's end
# with exit code 0 (or the one given). Each page is held for the caller's on_hold as <name>-<n>-<page>. With tour=1
# the walk also holds the main screen, the preparation dialog, the directory dialog (opened with
# Browse and left with Cancel) and the progress page, for a screenshot of every screen; <disks>
# are the steps that serve the preparation's disk prompts (they hold the dialog themselves as
# <name>-0-preparation), without them the dialog is held as it appears.
install_walk() {
  local folder=$1 name=$2 extra=$3 after=$4 tour=${5:-0} disks=${6:-} code=${7:-0} W=$WIZARD
  local main='' browse='' progress=''
  if [ "$tour" = 1 ]; then
    [ -n "$disks" ] || disks="hold	$name-0-preparation.ready	$name-0-preparation.go"
    main="window	ZUT 32Bit Installer
hold	$name-0-main.ready	$name-0-main.go
window	Preparing ZUT Setup
$disks"
    browse="push	$W	Browse
window	Select Directory
hold	$name-3-directory.ready	$name-3-directory.go
push	Select Directory	Cancel
gone	Select Directory"
    progress="hold	$name-6-progress.ready	$name-6-progress.go"
  fi
  run_script "$folder" "$name" <<SCRIPT
$main
window	$W
sleep	300
hold	$name-1-warning.ready	$name-1-warning.go
push	$W	Next
expect	$W	Accept
hold	$name-2-licence.ready	$name-2-licence.go
push	$W	Accept
enabled	$W	Next	1
hold	$name-3-destination.ready	$name-3-destination.go
$browse
push	$W	Next
expect	$W	Add Shortcut to Desktop?
hold	$name-4-shortcuts.ready	$name-4-shortcuts.go
push	$W	Next
$extra
enabled	$W	Install	1
hold	$name-5-summary.ready	$name-5-summary.go
push	$W	Install
$progress
$after
gone	$W
exit	$code
SCRIPT
}

# window_geometry <title>: WxH+X+Y of the viewable X window with this title (Wine gives each
# top-level window its own), for cutting a screenshot to one window.
window_geometry() {
  local id info
  for id in $(xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1}'); do
    info=$(xwininfo -id "$id")
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
      /^ *Width/ {w=$2} /^ *Height/ {h=$2}
      END {gsub(/ /, "", x); gsub(/ /, "", y); gsub(/ /, "", w); gsub(/ /, "", h);
        print w "x" h "+" x "+" y}' <<<"$info"
    return
  done
}
