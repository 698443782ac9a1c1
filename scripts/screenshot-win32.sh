#!/usr/bin/env bash
# Starts the cross-built build/mingw/ui/win32/stowfold.exe under Wine with a
# few stored settings and takes a picture of the whole display.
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
wine reg delete "$key" /f </dev/null >/dev/null 2>&1 || true
echo "Screenshot: $output"
