#!/usr/bin/env bash
# Faults at run time, through the program:
#   1. the settings folder cannot be written (a file stands where it should be):
#      one error line, the values stay in memory, the run goes on;
#   2. the settings file on a full disk (a small tmpfs in a private mount
#      namespace; skipped where namespaces are not allowed): the same;
#   3. an asset missing when a scene loads at run time: one error naming it,
#      the scene refused, the app stays on the scene it shows;
#   4. windowed, under Xvfb: no sound device (one warning, the app goes on
#      silently); the settings folder unwritable, then fixed while the app runs
#      (written again within the retry interval, logged once each way);
#   5. windowed: the window closed in the middle of a transition (clean exit,
#      the quit recorded, the settings flushed);
#   6. windowed: the sound device lost while the app runs. The library's
#      file output writes the mix in real time into a file that may grow to
#      about eight seconds of sound (a file size limit, its signal ignored);
#      the write that fails disconnects the device. One warning, the app goes
#      on silently: later taps still play (the voices are still recorded).
#   faults_test.sh SOUNDBOARD CLOSE_WINDOW TEST_SCENES SHIPPED_ASSETS
set -euo pipefail
program=$1 closer=$2 scenes=$3 assets=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null

check() {  # check NAME PYTHON-ASSERTIONS: runs them with `events` (the trace), `out` (the output) and `work` set
  python3 - "$work" "$1" <<PY
import json, os, sys
work, name = sys.argv[1], sys.argv[2]
events = [json.loads(l) for l in open(f"{work}/{name}.jsonl")]
out = open(f"{work}/{name}.out").read()
logs = lambda level: [e["message"] for e in events if e["event"] == "log" and e["level"] == level]
try:
$(sed 's/^/    /')
except AssertionError as e:
    print(f"{name}: FAILED:", e, "\n--- output:\n" + out); sys.exit(1)
print(f"{name}: ok")
PY
}

# 1. An unwritable settings folder, headless: ten taps, one error line.
touch "$work/blocked"
printf '2.5 tap Centre\n' >"$work/taps.txt"
for i in $(seq 2 10); do printf '2.%d tap Centre\n' "$((i + 5))" >>"$work/taps.txt"; done
printf '3.5 quit\n' >>"$work/taps.txt"
set +e
"$program" --headless --assets "$scenes" --settings "$work/blocked/settings.json" --script "$work/taps.txt" \
  --trace "$work/readonly.jsonl" >"$work/readonly.out" 2>&1
code=$?
set -e
check readonly <<CHECK
assert $code == 0, f"exit code $code"
errors = logs("error")
assert len(errors) == 1, errors
assert "blocked/settings.json" in errors[0] and "stay in memory" in errors[0], errors[0]
values = [e["value"] for e in events if e["event"] == "setting"]
assert values == list(range(1, 11)), ("each tap read the value kept in memory", values)
assert events[-1]["event"] == "quit"
CHECK

# 2. A full disk: a 64 KiB tmpfs filled to the last block.
if unshare -rm true 2>/dev/null; then
  mkdir "$work/full"
  set +e
  unshare -rm bash -c '
    mount -t tmpfs -o size=64k tmpfs "$1/full" || exit 99
    head -c 1M /dev/zero >"$1/full/filler" 2>/dev/null
    "$2" --headless --assets "$3" --settings "$1/full/settings.json" --script "$1/taps.txt" --trace "$1/full.jsonl"
    status=$?
    rm "$1/full/filler"
    # with room again, the next run writes the file
    "$2" --headless --assets "$3" --settings "$1/full/settings.json" --script "$1/taps.txt" --trace "$1/full-again.jsonl" || exit 98
    cat "$1/full/settings.json" >"$1/full-settings.json"
    exit $status' _ "$work" "$program" "$scenes" >"$work/full.out" 2>&1
  code=$?
  set -e
  check full <<CHECK
assert $code == 0, f"exit code $code"
errors = logs("error")
assert len(errors) == 1 and "No space left" in errors[0], errors
assert [e["value"] for e in events if e["event"] == "setting"][-1] == 10
assert json.load(open(f"{work}/full-settings.json")) == {"background_index": 10}
CHECK
else
  echo "full: skipped (no private mount namespace here)"
fi

# 3. A sprite missing when the chipmunk scene loads.
cp -r "$assets" "$work/assets"
python3 - "$work/assets/scenes/chipmunk.json" <<'PY'
import json, sys
p = sys.argv[1]
scene = json.load(open(p))
scene["objects"].append({"name": "Gone", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "sprites/gone.png"}}]})
json.dump(scene, open(p, "w"), indent=1)
PY
printf '2 tap SettingsButton\n4.5 tap Effect1\n6.5 tap BackButton\n9 tap SoundButton0\n10 quit\n' >"$work/effect.txt"
set +e
"$program" --headless --assets "$work/assets" --settings "$work/missing-settings.json" --script "$work/effect.txt" \
  --trace "$work/missing.jsonl" >"$work/missing.out" 2>&1
code=$?
set -e
check missing <<CHECK
assert $code == 0, f"exit code $code"
errors = logs("error")
assert len(errors) == 1 and "sprites/gone.png" in errors[0] and "chipmunk.json" in errors[0], errors
loaded = [e["scene"] for e in events if e["event"] == "scene_loaded"]
assert loaded == ["Normal"], loaded
taps = [e for e in events if e["event"] == "tap"]
assert len(taps) == 4 and all(t["hit"] for t in taps), ("the app went on with the scene it showed", taps)
assert events[-1]["event"] == "quit"
CHECK

# Where the shipped board's buttons are, from a headless run's taps.
printf '2 tap SoundButton0\n2.1 tap SettingsButton\n2.2 quit\n' >"$work/where.txt"
"$program" --headless --assets "$assets" --settings "$work/where-settings.json" --script "$work/where.txt" \
  --trace "$work/where.jsonl" >"$work/where.out" 2>&1
read -r soundXY settingsXY < <(python3 - "$work/where.jsonl" <<'PY'
import json, sys
taps = [e for e in map(json.loads, open(sys.argv[1])) if e["event"] == "tap"]
print(*(f"{round(t['x'])},{round(t['y'])}" for t in taps))
PY
)

# 4 and 5, windowed.
cat >"$work/session.sh" <<SESSION
set -euo pipefail
waitFor() {  # waitFor TRACE PATTERN [COUNT]
  for i in \$(seq 300); do [ "\$(grep -c "\$2" "\$1" 2>/dev/null)" -ge "\${3:-1}" ] && return 0; sleep 0.1; done
  echo "timed out waiting for \$2 in \$1"; return 1
}
click() { xdotool mousemove --window "\$1" "\${2%,*}" "\${2#*,}" click 1; }

# 4. No sound device, and a settings folder that is fixed while the app runs.
touch "$work/cfg"
ALSOFT_DRIVERS=no-such-driver "$program" --assets "$scenes" --settings "$work/cfg/settings.json" \
  --trace "$work/device.jsonl" --seconds 60 >"$work/device.out" 2>&1 &
pid=\$!
window=\$(timeout 20 xdotool search --sync --name "Sound board" | head -n 1)
waitFor "$work/device.jsonl" '"phase":"end"'
click "\$window" 270,480
waitFor "$work/device.jsonl" '"level":"error"'
rm "$work/cfg"; mkdir "$work/cfg"
waitFor "$work/device.jsonl" 'written again'
cp "$work/cfg/settings.json" "$work/device-settings-live.json"
click "\$window" 270,480
waitFor "$work/device.jsonl" '"event":"setting"' 2
"$closer" "\$window"
wait "\$pid"

# 5. The window closed while the settings panel's transition covers the board.
"$program" --assets "$assets" --settings "$work/close-settings.json" --trace "$work/close.jsonl" \
  --seconds 60 >"$work/close.out" 2>&1 &
pid=\$!
window=\$(timeout 20 xdotool search --sync --name "Sound board" | head -n 1)
waitFor "$work/close.jsonl" '"phase":"end"'
click "\$window" $soundXY
waitFor "$work/close.jsonl" '"event":"setting"'
click "\$window" $settingsXY
waitFor "$work/close.jsonl" '"phase":"start"' 2
"$closer" "\$window"
wait "\$pid"

# 6. The sound device lost while the app runs.
printf '[wave]\nfile = %s\n' "$work/lost.wav" >"$work/alsoft.conf"
printf '2.5 tap SoundButton0\n14 tap SoundButton1\n14.5 tap SoundButton2\n15 quit\n' >"$work/lost.txt"
(trap '' XFSZ; ulimit -f 2800
 exec env ALSOFT_DRIVERS=wave ALSOFT_CONF="$work/alsoft.conf" "$program" --assets "$assets" \
   --settings "$work/lost-settings.json" --script "$work/lost.txt" --trace "$work/lost.jsonl" >"$work/lost.out" 2>&1)
SESSION

if ! xvfb-run -a -s "-screen 0 1024x1100x24" bash "$work/session.sh" >"$work/session.out" 2>&1; then
  echo "the windowed runs failed:"; cat "$work/session.out" "$work"/device.out "$work"/close.out "$work"/lost.out 2>/dev/null
  exit 1
fi

check device <<CHECK
warnings = [m for m in logs("warning") if "sound" in m]
assert warnings == ["no sound output device could be opened; the app goes on without sound"], warnings
errors = logs("error")
assert len(errors) == 1 and "cfg/settings.json" in errors[0], errors
infos = [m for m in logs("info") if "written again" in m]
assert len(infos) == 1, infos
assert json.load(open(f"{work}/device-settings-live.json")) == {"background_index": 1}, "written while the app ran"
assert json.load(open(f"{work}/cfg/settings.json")) == {"background_index": 2}
assert events[-1]["event"] == "quit" and events[-1]["t"] < 50, "the close request ended the run"
CHECK

check close <<CHECK
phases = [e for e in events if e["event"] == "transition"]
taps = [e for e in events if e["event"] == "tap"]
assert len(taps) == 2 and all(t["hit"] for t in taps), taps
assert phases[-1]["phase"] != "end" and phases[-1]["t"] >= taps[-1]["t"], ("closed mid-transition", phases[-2:])
assert events[-1]["event"] == "quit" and events[-1]["t"] < 50, "the close request ended the run"
assert json.load(open(f"{work}/close-settings.json")) == {"ad_counter": 1}
assert "rror" not in out, out
CHECK

check lost <<CHECK
warnings = [m for m in logs("warning") if "sound" in m]
assert warnings == ["the sound output device was lost; the app goes on without sound"], warnings
assert out.count("device was lost") == 1, out
lost_at = next(e["t"] for e in events if e["event"] == "log" and "device was lost" in e["message"])
sounds = [e for e in events if e["event"] == "sound"]
assert len(sounds) == 3, ("every tap still played", sounds)
assert sounds[0]["t"] < lost_at < sounds[1]["t"], ("one sound before the loss, two after", lost_at, sounds)
taps = [e for e in events if e["event"] == "tap"]
assert len(taps) == 3 and all(t["hit"] for t in taps), taps
assert os.path.getsize(f"{work}/lost.wav") >= 2800 * 1024 - 64 * 1024, "the output file filled up to its limit"
assert events[-1]["event"] == "quit"
assert json.load(open(f"{work}/lost-settings.json")) == {"ad_counter": 3}
CHECK
