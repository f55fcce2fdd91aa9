#!/usr/bin/env bash
# The full soak, with its figures: 1,000 scene changes in one headless run without drawing, then 100
# drawing every frame (drawing is most of a frame's cost).
#   soak.sh [SCENE_CHANGES [DRAWN_SCENE_CHANGES]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target soak_run
"$root/build/bin/soak_run" --scenes "${1:-1000}" --no-drawing
"$root/build/bin/soak_run" --scenes "${2:-100}"
