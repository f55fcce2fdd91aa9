#!/usr/bin/env bash
# Exports the SVG sources under assets/art/ to PNG under assets/sprites/ at their
# display size: the size the 540 x 960 view draws them, one picture pixel for each
# view pixel (an output larger than the view scales them up as it scales the view).
# Larger pictures would cost their square in decoding, texture memory and the
# page's download for detail the view does not show. Not run by the build: the PNG
# files are committed. Needs rsvg-convert (librsvg2-bin) and zopflipng (zopfli), which
# recompresses each losslessly; the pictures are exported side by side, one per core.
# Usage: scripts/export_pictures.sh [ART_DIR] [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
art="${1:-$root/assets/art}"
out="${2:-$root/assets/sprites}"

export_one() {  # SVG ART_DIR OUT_DIR
  local rel="${1#"$2"/}"
  local png="$3/${rel%.svg}.png"
  mkdir -p "$(dirname "$png")"
  rsvg-convert --format=png --output="$png" "$1"
  zopflipng -y "$png" "$png" >/dev/null  # lossless: the same pixels in fewer bytes
}
export -f export_one
find "$art" -name '*.svg' -print0 | sort -z |
  xargs -0 -P "$(nproc)" -I{} bash -c 'export_one "$1" "$2" "$3"' _ {} "$art" "$out"
echo "$(find "$art" -name '*.svg' | wc -l) pictures under $out"
