#!/usr/bin/env bash
# Draws the window's pictures with ImageMagick. The .ico files are committed;
# run this again only to change them.
#   stowfold.ico      the program's icon: a folder taking in a package (32 and 16 pixels)
#   run.ico           BtnRun's picture: a green double check mark (16 pixels)
#   run-disabled.ico  the same in grey, for the disabled button
set -euo pipefail
cd "$(dirname "$0")"

check_marks() {  # colour, light colour, output
  convert -size 64x64 xc:none -stroke "$1" -strokewidth 7 -fill none \
    -draw "polyline 4,34 16,48 40,14" -draw "polyline 24,40 32,48 60,10" \
    -stroke "$2" -strokewidth 2 \
    -draw "polyline 5,33 16,45 40,11" -draw "polyline 25,39 32,45 60,7" \
    -resize 16x16 "$3"
}
check_marks '#1E8C1E' '#7CDC7C' run.png
check_marks '#8C8C8C' '#C8C8C8' run-disabled.png
convert run.png -define icon:auto-resize=16 run.ico
convert run-disabled.png -define icon:auto-resize=16 run-disabled.ico

convert -size 128x128 xc:none -stroke '#6B4A10' -strokewidth 5 \
  -fill '#E8B83C' -draw "path 'M 8,30 L 44,30 L 54,40 L 120,40 L 120,112 L 8,112 Z'" \
  -fill '#F6D36A' -draw "path 'M 8,52 L 120,52 L 120,112 L 8,112 Z'" \
  -stroke '#0F4F8F' -fill '#3C8CDC' -draw "rectangle 46,4 82,36" \
  -stroke '#1E6E1E' -fill '#2EA02E' -draw "path 'M 64,106 L 94,78 L 76,78 L 76,50 L 52,50 L 52,78 L 34,78 Z'" \
  stowfold.png
convert stowfold.png -define icon:auto-resize=32,16 stowfold.ico
rm -f run.png run-disabled.png stowfold.png
