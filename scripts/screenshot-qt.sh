#!/usr/bin/env bash
# Builds the Qt window and renders it, after a sweep of a small sample game,
# to build/screenshots/qt-main-window.png (and a copy at 144 dpi), then the
# screen with each of its boxes to build/screenshots/qt-box-NAME.png. Needs
# no display: it draws on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Linux lane's build: the renderer is one of the Qt test programs.
build=build/default
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target qt_screenshot qt_box_screenshots stowfold

mkdir -p build/screenshots
runtime_dir="$(mktemp -d)"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR="$runtime_dir" QT_QPA_PLATFORM=offscreen

"$build/tests/qt/qt_screenshot" build/screenshots/qt-main-window.png 2>/dev/null
echo "wrote build/screenshots/qt-main-window.png"

# The same window on a 144 dpi screen that Qt does not scale by itself.
QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/qt/offscreen-144dpi.json" \
  QT_ENABLE_HIGHDPI_SCALING=0 \
  "$build/tests/qt/qt_screenshot" build/screenshots/qt-main-window-144dpi.png 2>/dev/null
echo "wrote build/screenshots/qt-main-window-144dpi.png"

rm -f build/screenshots/qt-box-*.png
"$build/tests/qt/qt_box_screenshots" build/screenshots/qt-box 2>/dev/null
for picture in build/screenshots/qt-box-*.png; do echo "wrote $picture"; done
