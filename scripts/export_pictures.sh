#!/usr/bin/env bash
# Exports the SVG sources under assets/art/ to PNG under assets/sprites/ at twice
# their display size, so that they stay crisp on a 2x screen. Not run by the
# build: the PNG files are committed. Needs rsvg-convert (librsvg2-bin) and zopflipng (zopfli), which
# recompresses each losslessly.
# Usage: scripts/export_pictures.sh [ART_DIR] [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
art="${1:-$root/assets/art}"
out="${2:-$root/assets/sprites}"
count=0
while IFS= read -r -d '' svg; do
  rel="${svg#"$art"/}"
  png="$out/${rel%.svg}.png"
  mkdir -p "$(dirname "$png")"
  rsvg-convert --zoom=2 --format=png --output="$png" "$svg"
  zopflipng -y "$png" "$png" >/dev/null  # lossless: the same pixels in fewer bytes
  count=$((count + 1))
done < <(find "$art" -name '*.svg' -print0 | sort -z)
echo "$count pictures under $out"
