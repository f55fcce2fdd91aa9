#!/usr/bin/env bash
# Builds the app (and only the app, not the tests or benchmarks) and starts it; any arguments are passed on.
# Without a display and without arguments it plays the demo tour (assets/tour.script) headless instead and
# writes its key frames (PNG), a scene change (GIF), its sound (WAV) and its trace into one folder:
# $SOUNDBOARD_TOUR_DIR, else build/tour.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target soundboard
bin="$root/build/bin/soundboard"
if [[ $# -gt 0 || -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$bin" "$@"
fi

out="${SOUNDBOARD_TOUR_DIR:-$root/build/tour}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/tour-*.png "$out"/tour-*.gif "$out"/tour.wav "$out"/trace.jsonl "$out"/settings.json
echo "No display: playing the demo tour headless into $out"
# A fresh settings file, so the tour starts where its script expects (white background, the bunny);
# the script's screenshot and gif files are written relative to the current folder.
(cd "$out" && "$bin" --headless --script "$root/assets/tour.script" --settings "$out/settings.json" --seed 1 \
  --trace "$out/trace.jsonl" --audio-out "$out/tour.wav" >"$out/log.txt" 2>&1) || {
  echo "the tour failed; its output:" >&2
  cat "$out/log.txt" >&2
  exit 1
}
echo "Key frames:   $out/tour-*.png ($(ls "$out"/tour-*.png | wc -l) files)"
echo "Scene change: $out/tour-scene-change.gif"
echo "Sound:        $out/tour.wav"
echo "Trace:        $out/trace.jsonl"
