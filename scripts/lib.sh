# Shared by the scripts: build trees, a private X server and a throw-away Wine prefix.
# shellcheck shell=bash
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}

configure_and_build() {  # dir [cmake args...]
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  # The win64 tree builds its programs in a tree of their own: that build takes JOBS too.
  CMAKE_BUILD_PARALLEL_LEVEL=$JOBS cmake --build "$dir" -j "$JOBS"
}

build_host() { configure_and_build "$ROOT/build/host" "$@"; }
build_win64() {
  configure_and_build "$ROOT/build/win64" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@"
}
# The release installer: built for size (the decoders keep their speed, see src/compress).
build_win32() {
  configure_and_build "$ROOT/build/win32" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DZUT_BUILD_TESTS=OFF "$@"
}

# Starts Xvfb on a free display unless DISPLAY is already set (or ZUT_PRIVATE_DISPLAY=1 forces one).
start_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${ZUT_PRIVATE_DISPLAY:-0}" != 1 ]; then return; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

stop_display() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true; }

# A fresh Wine prefix for this run.
start_wine() {
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zut-wine.XXXXXX")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
}

# Glyphs beyond Wine's own fonts (which hold Greek and Cyrillic, not Japanese): the faces the
# programs ask for are taken from a font with every script (installed by scripts/setup), so that
# the windows, and screenshots, show them.
use_unicode_font() {
  local face nt='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  fc-list | grep -q 'WenQuanYi Micro Hei' || return 0
  for face in "MS Sans Serif" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" Tahoma \
    "Times New Roman" Impact Arial; do
    wine reg add "$nt" /v "$face" /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
  done
}

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}
