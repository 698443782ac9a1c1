#!/usr/bin/env bash
# Starts the cross-built stowfold.exe under Wine with a few stored settings
# and takes a picture of the whole display. Inside the Windows lane it uses
# the lane's Wine session; run alone, it builds the program and makes a
# session of its own.
# Usage: scripts/screenshot-win32.sh OUTPUT.png
set -euo pipefail
cd "$(dirname "$0")/.."
output="${1:?usage: $0 OUTPUT.png}"
mkdir -p "$(dirname "$output")"

if [ -z "${STOWFOLD_WINE_SESSION:-}" ]; then
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw -j"$(nproc)" --target stowfold
  source scripts/lib/wine-session.sh
  work="$(mktemp -d)"
  trap 'wine_session_stop; rm -rf "$work"' EXIT
  wine_session_start "$work"
fi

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
wine reg delete "$key" /f </dev/null >/dev/null 2>&1 || true
echo "Screenshot: $output"
