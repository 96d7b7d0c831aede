#!/usr/bin/env bash
# End to end: install.exe under Wine beside a one-file set. The run is: main screen for about a
# second, the preparation dialog, the wizard (closed with Cancel), then the close sequence.
# Checks the windows seen, the look of the screen (screenshot), exit code 1 (cancelled), and that
# the run's fresh working folder (in the account's temporary folder) is gone afterwards while a
# folder made beforehand where the old fixed one was (Windows dir\Temp\q) is left as it was; then
# the same with a double click on the icon during the wait, with a link in that place to a folder
# of someone else's, which is left as it was too.
#   install_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
set -euo pipefail
install_exe=$1 driver=$2 zutset=$3 out=$4
source "$(dirname "$0")/e2e_lib.sh"

cleanup() {
  [ -n "${own_wine:-}" ] && stop_wine
  [ -n "${own_display:-}" ] && stop_display
  [ -n "${work:-}" ] && rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then start_display; own_display=1; fi
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then start_wine; own_wine=1; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zut-e2e.XXXXXX")
cp "$install_exe" "$work/install.exe"
cp "$driver" "$work/driver.exe"
printf '[Setup - Main]\r\nHeader=E2E Test Setup\r\nShow Re-Boot=0\r\nDither From=$0000FF\r\nDither To=0\r\n[Directories]\r\nDir1=<INSTALLDIR>~\r\n[Files]\r\nFile1=readme.txt~<INSTALLDIR>\r\n' \
  >"$work/config.cfg"
mkdir -p "$work/payload"
echo "read me" >"$work/payload/readme.txt"
"$zutset" build --config "$work/config.cfg" --payload "$work/payload" --out "$work/set" --payload-only \
  >/dev/null
cp "$work/set/install.cfg" "$work/set/zutsetup.001" "$work/"

# A folder made beforehand where the old fixed working folder was, by another user say.
windows_dir=$(find "$WINEPREFIX/drive_c" -maxdepth 1 -iname windows -type d | head -n1)
temp_dir=$(find "$windows_dir" -maxdepth 1 -iname temp -type d | head -n1)
[ -n "$temp_dir" ] || { temp_dir="$windows_dir/temp"; mkdir -p "$temp_dir"; }
mkdir -p "$temp_dir/q"
echo stale >"$temp_dir/q/leftover.tmp"
user_temp=$(wine_user_temp)
[ -z "$(working_folders)" ] || fail "working folders before the run: $(working_folders)"

shot="$out/e2e-main-screen.png"
rm -f "$shot"
(cd "$work" && exec wine driver.exe run install.exe "ZUT 32Bit Installer" ready.flag go.flag 30000) \
  >"$work/driver.log" 2>&1 &
driver_pid=$!
for _ in $(seq 600); do
  [ -e "$work/ready.flag" ] && break
  kill -0 "$driver_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -e "$work/ready.flag" ]; then
  import -window root "$shot" || echo "screenshot failed"
  # Made at the start, before the main screen shows.
  first_folder=$(working_folders)
fi
touch "$work/go.flag"
# The wizard (after the preparation) waits for the user.
(cd "$work" && exec wine driver.exe click "ZUT32 - Setup" "&Cancel" 30000) >"$work/click.log" 2>&1 ||
  { cat "$work/click.log"; echo "FAIL: the wizard did not appear"; exit 1; }
rc=0
wait "$driver_pid" || rc=$?
cat "$work/driver.log"

# The driver fails a run that does not end with 0: the cancelled one ends with 1.
[ "$rc" -le 1 ] || fail "driver exit code $rc"
grep -q 'class="TMainSetup" caption="ZUT 32Bit Installer" visible=1' "$work/driver.log" ||
  fail "no visible main screen"
grep -q 'caption="ZUT - Setup"' "$work/driver.log" || fail "no application window titled ZUT - Setup"
tr -d '\r' <"$work/driver.log" | grep -qx 'exit code 1' || fail "install.exe did not end with exit code 1"
[ -n "${first_folder:-}" ] && [ "$(wc -l <<<"$first_folder")" -eq 1 ] ||
  fail "not one working folder while the main screen showed: ${first_folder:-none}"
[ ! -e "$first_folder" ] || fail "working folder $first_folder still exists"
[ "$(ls -A "$temp_dir/q")" = leftover.tmp ] && [ "$(cat "$temp_dir/q/leftover.tmp")" = stale ] ||
  fail "the folder made beforehand in $temp_dir/q changed"

# The look: red at the top of the gradient, black at the bottom, shadowed header at the top left.
[ -s "$shot" ] || fail "no screenshot"
pixel() { convert "$shot" -format "%[fx:int(255*u.r)],%[fx:int(255*u.g)],%[fx:int(255*u.b)]" \
  -crop "1x1+$1+$2" +repage info:; }
read -r width height < <(identify -format '%w %h\n' "$shot")
top=$(pixel $((width / 2)) 1)
bottom=$(pixel $((width / 2)) $((height - 1)))
# The header: black text over its white shadow.
header=$(convert "$shot" -crop 300x45+0+0 +repage -colorspace gray \
  -format "%[fx:int(255*minima)],%[fx:int(255*maxima)]" info:)
echo "screenshot ${width}x${height}: top $top, bottom $bottom, header darkest,lightest $header"
[ "$top" = "255,0,0" ] || fail "top of the gradient is $top, not red"
[ "$bottom" = "0,0,0" ] || fail "bottom of the gradient is $bottom, not black"
[[ "$header" =~ ^([0-9]|[1-3][0-9]),(2[2-5][0-9])$ ]] || fail "no shadowed header at the top left"

# A double click on the icon during the wait ends the program through the close sequence. In the
# old fixed place now: a link to a folder of someone else's.
rm -rf "$temp_dir/q"
mkdir -p "$work/victim"
echo precious >"$work/victim/precious.txt"
ln -s "$work/victim" "$temp_dir/q"
rc=0
(cd "$work" && exec wine driver.exe run install.exe "ZUT 32Bit Installer" ready2.flag go2.flag 30000 \
  dblclick-icon) >"$work/driver2.log" 2>&1 || rc=$?
cat "$work/driver2.log"
[ "$rc" -le 1 ] || fail "double-click run: driver exit code $rc"
tr -d '\r' <"$work/driver2.log" | grep -qx 'exit code 1' || fail "double-click run: exit code not 1"
grep -q '^double-clicked the icon' "$work/driver2.log" || fail "the icon was not double-clicked"
[ -z "$(working_folders)" ] || fail "double-click run: working folder left: $(working_folders)"
[ -L "$temp_dir/q" ] && [ "$(ls -A "$work/victim")" = precious.txt ] &&
  [ "$(cat "$work/victim/precious.txt")" = precious ] ||
  fail "double-click run: the link in $temp_dir/q or what it points to changed"
rm "$temp_dir/q"
echo "ok"
