#!/usr/bin/env bash
# Renders the Qt window offscreen and checks that both pictures have the
# window's size at 96 and at 144 dpi.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/screenshot-qt.sh
check_size() {
  local size
  size="$(identify -format '%wx%h' "$1")"
  if [ "$size" != "$2" ]; then
    echo "$1 is $size, expected $2" >&2
    exit 1
  fi
}
check_size build/screenshots/qt-main-window.png 482x206
check_size build/screenshots/qt-main-window-144dpi.png 723x309
