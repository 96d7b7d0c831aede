# Shared by the end-to-end scripts: a display and a Wine prefix (their own unless the caller has
# them), a work folder, sets made by zutset, and scripted runs of the driver.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

e2e_cleanup() {
  [ -n "${own_wine:-}" ] && stop_wine
  [ -n "${own_display:-}" ] && stop_display
  [ -n "${work:-}" ] && rm -rf "$work"
  return 0
}

# e2e_begin <install.exe> <driver.exe> <zutset>
e2e_begin() {
  install_exe=$1 driver=$2 zutset=$3
  trap e2e_cleanup EXIT
  if [ -z "${DISPLAY:-}" ]; then start_display; own_display=1; fi
  if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then start_wine; own_wine=1; fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/zut-e2e.XXXXXX")
  # A copy of zutset of its own: release programs of a built win32 tree do not join the sets.
  mkdir -p "$work/bin"
  cp "$zutset" "$work/bin/zutset"
  zutset="$work/bin/zutset"
  windows_dir=$(find "$WINEPREFIX/drive_c" -maxdepth 1 -iname windows -type d | head -n1)
  temp_dir=$(find "$windows_dir" -maxdepth 1 -iname temp -type d | head -n1)
  [ -n "$temp_dir" ] || { temp_dir="$windows_dir/temp"; mkdir -p "$temp_dir"; }
  user_temp=$(wine_user_temp)
  working_folder=
}

# The account's own temporary folder, where each run makes a fresh working folder: the profile's
# AppData\Local\Temp as on Windows, or the profile's Temp where Wine keeps it.
wine_user_temp() {
  local users="$WINEPREFIX/drive_c/users" t
  t=$(find "$users" -mindepth 4 -maxdepth 4 -ipath '*/appdata/local/temp' -type d | head -n1)
  [ -n "$t" ] || t=$(find "$users" -mindepth 2 -maxdepth 2 -iname temp -type d ! -ipath '*/public/*' |
    head -n1)
  [ -n "$t" ] || fail "no temporary folder of the account in the Wine prefix"
  echo "$t"
}

fail() { echo "FAIL: $*"; exit 1; }

# The runs' working folders in the account's temporary folder, one a line.
working_folders() { find "$user_temp" -mindepth 1 -maxdepth 1 -name 'zutsetup-*' | sort; }

# While a run is held: working_folder := its working folder, the only one there.
find_working_folder() {
  local found
  found=$(working_folders)
  [ -n "$found" ] && [ "$(wc -l <<<"$found")" -eq 1 ] || fail "not one working folder: ${found:-none}"
  working_folder=$found
}

# After a run: no working folder left (what <what> names).
expect_no_working_folder() {
  [ -z "$(working_folders)" ] || fail "$1: working folder left: $(working_folders)"
}

# make_set <config> <payload> <out> [zutset build options...]: the set, with install.exe beside
# segment 1 (the 64-bit install.exe that the tests run is not the one a set ships, so it is not
# counted in). The programs of this tree are 64-bit ones, which is what runs under this Wine.
make_set() {
  local config=$1 payload=$2 out=$3; shift 3
  "$zutset" build --config "$config" --payload "$payload" --out "$out" --payload-only \
    --allow-64-bit "$@" \
    >"$work/build.log" ||
    { cat "$work/build.log"; fail "zutset build"; }
  cp "$install_exe" "$out/install.exe"
}

# run_script <folder> <name>: runs install.exe in folder with the script read from stdin; the log is
# $work/<name>.log. Returns the driver's exit code. Steps that hold the program (hold ready go) are
# served by on_hold <ready-file> (a function of the caller's, run while the program is held). The
# driver runs beside install.exe, or from $driver_dir when the caller sets it; $program names
# another program than install.exe (a single setup.exe).
run_script() {
  local folder=$1 name=$2 rc=0 from=${driver_dir:-$1} exe=${program:-install.exe}
  [ "$from" = "$folder" ] || exe=$(winepath -w "$folder/$exe")
  cat >"$work/$name.script"
  cp "$driver" "$from/driver.exe"
  (cd "$folder" && exec wine "$from/driver.exe" script "$exe" "$(winepath -w "$work/$name.script")" \
    "$(winepath -w "$work/$name.log")") >/dev/null 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    for ready in "$folder"/*.ready; do
      [ -e "$ready" ] || continue
      if declare -F on_hold >/dev/null; then on_hold "$(basename "$ready" .ready)"; fi
      rm -f "$ready"
      touch "${ready%.ready}.go"
    done
    sleep 0.1
  done
  wait "$pid" || rc=$?
  rm -f "$from/driver.exe" "$folder"/*.go
  echo "--- $name"
  cat "$work/$name.log"
  return "$rc"
}

# Every payload file is in the working folder at its path in the payload, byte for byte (while
# the run is held).
expect_expanded() {
  local payload=$1 f
  find_working_folder
  while IFS= read -r -d '' f; do
    cmp -s "$f" "$working_folder/${f#"$payload"/}" || fail "${f#"$payload"/} not expanded intact"
  done < <(find "$payload" -type f -print0)
}
