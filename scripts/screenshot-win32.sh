#!/usr/bin/env bash
# Starts the cross-built build/mingw/ui/win32/stowfold.exe under Wine with a
# few stored settings and takes a picture of the whole display; then shows
# each of the window's boxes in turn over a sample game (the helper
# build/mingw/tests/win32/win32_box_screenshots.exe) and takes a picture of
# each, beside the first: stowfold-box-NAME.png.
# Runs inside the Windows lane's environment: WINEPREFIX and DISPLAY set, a
# wineserver running (scripts/lanes/30-windows.sh calls it).
# Usage: scripts/screenshot-win32.sh OUTPUT.png
set -euo pipefail
cd "$(dirname "$0")/.."
output="${1:?usage: $0 OUTPUT.png}"
: "${WINEPREFIX:?run inside the Windows lane (WINEPREFIX unset)}"
: "${DISPLAY:?run inside the Windows lane (DISPLAY unset)}"
mkdir -p "$(dirname "$output")"

key='HKCU\Software\Stowfold'
add() { wine reg add "$key" /v "$1" /t "$2" /d "$3" /f </dev/null >/dev/null 2>&1; }
add CopyMaps REG_DWORD 1
add CopyMusic REG_DWORD 0
add CopySounds REG_DWORD 1
add CopySystem REG_DWORD 1
add CopyTextures REG_DWORD 1
add UTDir REG_SZ 'c:\UnrealTournament'
add ExceptionsStr REG_SZ 'Botpack.u/CTF-Face.unr/UTMenu.u'

wine build/mingw/ui/win32/stowfold.exe </dev/null >/dev/null 2>&1 &
program=$!
sleep 4
import -window root "$output"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
echo "Screenshot: $output"

# The boxes, in the order the helper shows them.
signals="$(mktemp -d)"
trap 'rm -rf "$signals"' EXIT
wine build/mingw/tests/win32/win32_box_screenshots.exe "$(winepath -w "$signals")" \
  </dev/null >/dev/null 2>&1 &
helper=$!
for name in warning information error warning-window-aside stowfold; do
  for _ in $(seq 300); do
    [ -e "$signals/$name.ready" ] && break
    sleep 0.1
  done
  if [ ! -e "$signals/$name.ready" ]; then
    echo "the $name box did not appear" >&2
    kill "$helper" 2>/dev/null || true
    exit 1
  fi
  # Let the window behind the box repaint.
  sleep 0.5
  box_output="$(dirname "$output")/stowfold-box-$name.png"
  import -window root "$box_output"
  touch "$signals/$name.taken"
  echo "Screenshot: $box_output"
done
wait "$helper"
wine reg delete "$key" /f </dev/null >/dev/null 2>&1 || true
