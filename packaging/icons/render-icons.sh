#!/usr/bin/env bash
# Renders the hicolor PNG icons from vemo-control.svg with ImageMagick's own
# drawing (its SVG reader needs a delegate Debian's build may lack): the
# rounded square, the blades and the centre disc are read from the SVG, drawn
# at 512 pixels and scaled down. Run after changing the SVG; the PNGs are kept
# in the repository so that the build needs no renderer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
svg="$here/vemo-control.svg"
blades=$(grep -o 'path d="[^"]*"' "$svg" | sed 's/^path d="\(.*\)"$/path "\1"/' | tr '\n' ' ')
disc=$(grep -o '<circle[^>]*>' "$svg" | sed 's/.*cx="\([0-9.]*\)" cy="\([0-9.]*\)" r="\([0-9.]*\)".*/circle \1,\2 \1,\2/')
radius=$(grep -o '<circle[^>]*>' "$svg" | sed 's/.* r="\([0-9.]*\)".*/\1/')
disc=$(echo "$disc" | awk -v r="$radius" '{split($3, p, ","); print $1, $2, p[1] + r "," p[2]}')
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 512x512 xc:none -draw "affine 8,0,0,8,0,0 fill #1f3a5f roundrectangle 2,2 62,62 10,10 fill #f2c230 $blades $disc" "$big"
for size in 16 32 48 64 128 256; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  convert "$big" -filter Lanczos -resize "${size}x${size}" -strip PNG32:"$here/hicolor/${size}x${size}/apps/vemo-control.png"
done
