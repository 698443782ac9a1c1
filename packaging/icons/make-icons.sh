#!/usr/bin/env bash
# Draws the desktop's icon in the hicolor sizes with ImageMagick. The pictures
# are committed; run this again only when the icon changes.
#   16 and 32 pixels    the two pictures of the window's own icon,
#                       ui/win32/resources/stowfold.ico, unchanged
#   48 to 256 pixels    hicolor/scalable/apps/stowfold.svg, the same drawing
#                       as that icon in vector form, rendered at each size
set -euo pipefail
cd "$(dirname "$0")"

program_icon=../../ui/win32/resources/stowfold.ico
svg=hicolor/scalable/apps/stowfold.svg

# -strip leaves out the PNG's time stamps, so a new run gives the same bytes.
picture_of_size() {  # size
  local folder="hicolor/$1x$1/apps"
  mkdir -p "$folder"
  case "$1" in
    32) convert "$program_icon[0]" -strip "$folder/stowfold.png" ;;
    16) convert "$program_icon[1]" -strip "$folder/stowfold.png" ;;
    # The SVG is 128 pixels wide at ImageMagick's 96 dpi.
    *) convert -background none -density $((96 * $1 / 128)) "$svg" -depth 8 -strip \
         "$folder/stowfold.png" ;;
  esac
  [ "$(identify -format '%wx%h' "$folder/stowfold.png")" = "$1x$1" ]
}
for size in 16 32 48 64 128 256; do picture_of_size "$size"; done
