#!/usr/bin/env bash
# End to end: the programs load no DLL that lies beside them. Windows looks for a DLL that is not
# one of its known DLLs in the program's own folder first; Wine's order is the same for a DLL set
# to native first (WINEDLLOVERRIDES=name=n,b), which is how these runs emulate Windows. A DLL
# under the name of the common controls (and of DLLs that Windows' own DLLs load by name), built
# to leave a marker and end the process it is loaded into, lies in every folder the programs run
# from: the set's folder (install.exe walked through its wizard to the end), the install folder
# and the temporary folder (the uninstaller asked and answered Yes, and its temporary copy).
# Each program ends normally and no marker appears. The planted DLL is first seen to work: a
# program that imports the common controls is ended by it when started beside it.
#   dll_search_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir> <uninstaller.exe>
#                     <planted.dll> <zut_comctl32_importer.exe>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/install_walk.sh"
e2e_begin "$1" "$2" "$3"
uninstaller=$5 planted=$6 importer=$7
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)
# comctl32 is what the programs use; the others are what the common controls load for themes and
# the desktop window manager. (Not version.dll: Wine's own user32 imports it, so Wine loads it
# beside any program before the program's first instruction; Windows' user32 does not.)
names="COMCTL32.dll uxtheme.dll dwmapi.dll"
overrides=$(for n in $names; do printf '%s,' "${n%.dll}"; done)
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;${overrides%,}=n,b"
plant() { for n in $names; do cp "$planted" "$1/$n"; done; }
markers() { find "$WINEPREFIX/drive_c" "$work" -name '*.loaded' 2>/dev/null; }

header="ZUT Sample Application"
key="HKLM\\Software\\Microsoft\\Windows\\currentversion\\uninstall\\$header"
c=$WINEPREFIX/drive_c
win=$windows_dir
install="$c/Program Files/ZUT Sample"
mkdir -p "$win/Desktop" "$win/Start Menu/Programs"
rm -rf "$install"
wine reg delete "$key" /f >/dev/null 2>&1 || true

# The planted DLL at work: a program that imports the common controls, started beside it, is
# ended by it and the marker left.
mkdir -p "$work/control" "$work/drive"
cp "$importer" "$work/control/importer.exe"
plant "$work/control"
rc=0
wine "$work/control/importer.exe" >/dev/null 2>&1 || rc=$?
[ "$rc" = 86 ] && [ -n "$(find "$work/control" -iname 'comctl32.dll.importer.exe.loaded')" ] ||
  fail "the planted DLL did not work in its control run (exit code $rc)"
rm -rf "$work/control"

# install.exe beside it, through its windows; the driver from a folder of its own.
sed 's|^Launch=.*|Launch=|' "$sample/install.cfg" >"$work/install.cfg"
make_set "$work/install.cfg" "$sample/payload" "$work/set" --uninstaller "$uninstaller"
plant "$work/set"
driver_dir="$work/drive" install_walk "$work/set" install "" "" 1 ||
  fail "the wizard walk did not reach the end"
[ -z "$(markers)" ] || fail "install.exe loaded a planted DLL: $(markers)"
[ -f "$install/uninstaller.exe" ] || fail "nothing installed"

# The uninstaller beside it, and its temporary copy in the temporary folder beside it.
plant "$install"
temp=$(winepath -u "$(wine cmd /c echo %TEMP% | tr -d '\r')")
plant "$temp"
command=$(wine reg query "$key" /v UninstallString | tr -d '\r' |
  sed -n 's/^ *UninstallString *REG_SZ *//p')
cp "$driver" "$work/drive/driver.exe"
(cd "$work/drive" && exec wine driver.exe click "ZUT - Uninstall" "&Yes" 30000) \
  >"$work/click.log" 2>&1 &
click_pid=$!
(cd "$work/drive" && exec wine driver.exe start "$command" 30000) >"$work/run.log" 2>&1 || true
cat "$work/run.log"
grep -qx "exit code 0" <(tr -d '\r' <"$work/run.log") || fail "the uninstaller did not end with 0"
wait "$click_pid" || { cat "$work/click.log"; fail "no question to answer Yes"; }
(cd "$work/drive" && exec wine driver.exe wait "ZUT - Uninstall" 60000) >"$work/result.log" 2>&1 ||
  { cat "$work/result.log"; fail "no report at the end"; }
(cd "$work/drive" && exec wine driver.exe click "ZUT - Uninstall" "OK" 30000) >>"$work/result.log" 2>&1
cat "$work/result.log"
for _ in $(seq 100); do
  [ -z "$(find "$c/users" -iname 'zutun*.exe' 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(markers)" ] || fail "the uninstaller loaded a planted DLL: $(markers)"
[ ! -e "$install/uninstaller.exe" ] || fail "the uninstaller removed nothing"
for n in $names; do rm -f "$temp/$n"; done
rm -rf "$install"
echo "ok"
