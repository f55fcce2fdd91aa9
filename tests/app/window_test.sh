#!/usr/bin/env bash
# Under Xvfb: the real window opens and draws, a synthetic click becomes a tap
# on the button beneath it, and a close request ends the run cleanly (quit
# hooks run, settings flushed, trace and recording complete).
#   window_test.sh SOUNDBOARD CLOSE_WINDOW TEST_SCENES
set -euo pipefail
program=$1 closer=$2 scenes=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/session.sh" <<SESSION
set -euo pipefail
"$program" --assets "$scenes" --settings "$work/settings.json" --seed 5 --trace "$work/trace.jsonl" \
  --record "$work/recording.txt" --screenshot "$work/window.png" --seconds 60 >"$work/out.txt" 2>&1 &
pid=\$!
window=\$(timeout 20 xdotool search --sync --name "Sound board" | head -n 1)
# A windowed run writes its trace out every frame: wait for the opening transition to end, click, wait for the tap.
waitFor() { for i in \$(seq 300); do grep -q "\$1" "$work/trace.jsonl" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
waitFor '"phase":"end"'
xdotool mousemove --window "\$window" 270 480 click 1
waitFor '"event":"tap"'
"$closer" "\$window"
wait "\$pid"
SESSION

if ! xvfb-run -a -s "-screen 0 1024x1100x24" bash "$work/session.sh"; then
  echo "the windowed run failed:"; cat "$work/out.txt"; exit 1
fi

python3 - "$work" <<'CHECK'
import json, struct, sys
work = sys.argv[1]
events = [json.loads(l) for l in open(f"{work}/trace.jsonl")]
taps = [e for e in events if e["event"] == "tap"]
assert len(taps) == 1, taps
tap = taps[0]
assert tap["hit"] and tap["object"] == "Canvas/Centre", tap
assert abs(tap["x"] - 270) <= 1 and abs(tap["y"] - 480) <= 1, tap
assert events[-1]["event"] == "quit", events[-1]
assert events[-1]["t"] < 50, "the close request, not the time limit, ended the run"
settings = json.load(open(f"{work}/settings.json"))
assert settings == {"background_index": 1}, settings
recording = open(f"{work}/recording.txt").read()
assert "tap-at 270 480" in recording, recording
png = open(f"{work}/window.png", "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n"
width, height = struct.unpack(">II", png[16:24])
assert (width, height) == (540, 960), (width, height)
print("window run ok:", len(events), "events")
CHECK

# The window resized to 1080 x 1920 and then 600 x 1300: the view takes each shape and fills the window (the
# last screenshot, the view's pixels, is the whole 600 x 1300 window), and a click lands on the view as shown.
resized="$work/resized"
mkdir -p "$resized"
cat >"$resized/session.sh" <<SESSION
set -euo pipefail
"$program" --assets "$scenes" --settings "$resized/settings.json" --seed 5 --trace "$resized/trace.jsonl" \
  --screenshot "$resized/window.png" --seconds 60 >"$resized/out.txt" 2>&1 &
pid=\$!
window=\$(timeout 20 xdotool search --sync --name "Sound board" | head -n 1)
waitFor() { for i in \$(seq 300); do [ "\$(grep -c "\$1" "$resized/trace.jsonl" 2>/dev/null)" -ge "\$2" ] && return 0; sleep 0.1; done; return 1; }
waitFor '"phase":"end"' 1
# View (270, 480), the centre button, at 1080 / 540 and then 600 / 540 output pixels per view pixel.
xdotool windowsize --sync "\$window" 1080 1920
sleep 1
xdotool mousemove --window "\$window" 540 960 click 1
waitFor '"event":"tap"' 1
xdotool windowsize --sync "\$window" 600 1300
sleep 1
xdotool mousemove --window "\$window" 300 533 click 1
waitFor '"event":"tap"' 2
"$closer" "\$window"
wait "\$pid"
SESSION

if ! xvfb-run -a -s "-screen 0 1200x2000x24" bash "$resized/session.sh"; then
  echo "the resized windowed run failed:"; cat "$resized/out.txt"; exit 1
fi

python3 - "$resized" <<'CHECK'
import json, struct, sys
work = sys.argv[1]
events = [json.loads(l) for l in open(f"{work}/trace.jsonl")]
taps = [e for e in events if e["event"] == "tap"]
assert len(taps) == 2, taps
for tap in taps:
    assert tap["hit"] and tap["object"] == "Canvas/Centre", tap
    assert abs(tap["x"] - 270) <= 1 and abs(tap["y"] - 480) <= 1, tap
png = open(f"{work}/window.png", "rb").read()
width, height = struct.unpack(">II", png[16:24])
assert (width, height) == (600, 1300), (width, height)
print("resized window run ok:", len(taps), "taps")
CHECK
