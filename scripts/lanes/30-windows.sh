#!/usr/bin/env bash
# The suites and the Win32 window, cross-built with MinGW-w64 and run under
# Wine in a throw-away prefix, on a private Xvfb display; then a screenshot
# of the real window (build/mingw/screenshots/stowfold.png).
set -euo pipefail
cd "$(dirname "$0")/../.."

# Everything, every test suite included: a suite that is missing shows up in
# ctest as <name>_NOT_BUILT and fails the lane.
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$(nproc)"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No Mono or Gecko: their installers would ask, and there is no network.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its ANSI code page from the locale: C.UTF-8 gives Windows-1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Window tests need a display: a private one, on the first free number.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

echo "Preparing the Wine prefix"
wineboot -u </dev/null >/dev/null 2>&1
wineserver -w
# Wine does not find fonts-wine's files by itself; without them "MS Sans
# Serif" falls back to another face.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# One virtual desktop for every window: shown windows then cost no time.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
  </dev/null >/dev/null 2>&1
wineserver -w

# A persistent wineserver, with Wine's background services started outside
# ctest's pipes: otherwise ctest waits on them after every test.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
# One test at a time: the store, settings, form, window and command-line
# suites all use the program's one registry key.
ctest --test-dir build/mingw --output-on-failure --timeout 300 </dev/null

# The window's layout again at 144 dpi: Wine reads the dpi when it starts.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    </dev/null >/dev/null 2>&1
  wineserver -k
  wineserver -w
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
set_dpi 144
echo "Window layout at 144 dpi"
wine build/mingw/tests/win32/win32_window_tests.exe --gtest_brief=1 \
  --gtest_filter='WindowLayoutTest.*:FocusTest.*' </dev/null
set_dpi 96

scripts/screenshot-win32.sh build/mingw/screenshots/stowfold.png
