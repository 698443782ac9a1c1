#!/usr/bin/env bash
# Starts the cross-built stowfold.exe under Wine with a few stored settings
# and takes a picture of the whole display; then shows each of the window's
# boxes in turn over a sample game (the helper win32_box_screenshots.exe) and
# takes a picture of each, beside the first: stowfold-box-NAME.png. Inside the
# Windows lane it uses the lane's Wine session; run alone, it builds the
# program and makes a session of its own.
# Usage: scripts/screenshot-win32.sh OUTPUT.png
set -euo pipefail
cd "$(dirname "$0")/.."
output="${1:?usage: $0 OUTPUT.png}"
mkdir -p "$(dirname "$output")"

if [ -z "${STOWFOLD_WINE_SESSION:-}" ]; then
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw -j"$(nproc)" --target stowfold win32_box_screenshots
  source scripts/lib/wine-session.sh
  work="$(mktemp -d)"
  wine_session_start "$work"
fi
signals="$(mktemp -d)"
cleanup() {
  rm -rf "$signals"
  if [ -n "${work:-}" ]; then
    wine_session_stop
    rm -rf "$work"
  fi
}
trap cleanup EXIT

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
