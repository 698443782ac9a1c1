#!/usr/bin/env bash
# The suites and the Win32 window, cross-built with MinGW-w64 and run under
# Wine in a throw-away prefix, on a private Xvfb display; then a screenshot
# of the real window (build/mingw/screenshots/stowfold.png).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$(nproc)"

source scripts/lib/wine-session.sh
work="$(mktemp -d)"
# A test program that ended before it printed anything is run once more
# (cmake/run-under-wine.sh); the lane tells of each at its end.
export STOWFOLD_WINE_RERUNS="$work/reruns"
report_reruns() {
  if [ -s "$STOWFOLD_WINE_RERUNS" ]; then
    echo "Test programs that ended before printing anything, and were run again:"
    cat "$STOWFOLD_WINE_RERUNS"
  fi
}
trap 'report_reruns; wine_session_stop; rm -rf "$work"' EXIT
wine_session_start "$work"

# Every test that touches the registry keeps to a key of its own, so the
# tests run side by side.
ctest --preset mingw -j"$(nproc)" </dev/null

# The window's layout again at 144 dpi: Wine reads the dpi when it starts.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    </dev/null >/dev/null 2>&1
  wine_session_restart
}
set_dpi 144
echo "Window layout at 144 dpi"
cmake/run-under-wine.sh wine build/mingw/tests/win32/win32_window_tests.exe --gtest_brief=1 \
  --gtest_filter='WindowLayoutTest.*:FocusTest.*' </dev/null
set_dpi 96

scripts/screenshot-win32.sh build/mingw/screenshots/stowfold.png
