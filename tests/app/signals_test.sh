#!/usr/bin/env bash
# A run asked to end by a signal ends as a closed window does: the frame it is
# in ends, the recording and the trace are written whole (the trace's last line
# is quit), the settings are flushed, and the exit code is 128 + the signal's
# number. Headless runs get SIGTERM and SIGINT, a windowed one (under Xvfb)
# SIGHUP. And a run killed with SIGKILL leaves its trace and its recording cut
# short at a frame's end, holding what happened before.
#   signals_test.sh SOUNDBOARD TEST_SCENES
set -euo pipefail
program=$1 scenes=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null

# waitFor FILE PATTERN: until FILE holds PATTERN (30 s at most)
waitFor() { for _ in $(seq 300); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done; echo "no $2 in $1"; return 1; }

check() {  # check NAME CODE EXPECTED-CODE
  python3 - "$work/$1" "$2" "$3" <<'PY'
import json, sys
run, code, expected = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
name = run.rsplit("/", 1)[1]
try:
    assert code == expected, f"exit code {code}, not {expected}"
    events = [json.loads(l) for l in open(f"{run}.jsonl")]
    assert events[-1]["event"] == "quit", ("the trace ends with quit", events[-1])
    assert [e for e in events if e["event"] == "tap" and e["hit"]], "the tap is in the trace"
    assert json.load(open(f"{run}.settings.json")) == {"background_index": 1}, "the tap's setting was flushed"
    recording = open(f"{run}.rec").read().splitlines()
    assert any(l.endswith("tap Centre") or " tap-at " in l for l in recording), recording
    assert recording[-1].endswith(" quit"), recording
except AssertionError as e:
    print(f"{name}: FAILED:", e, "\n--- output:\n" + open(f"{run}.out").read()); sys.exit(1)
print(f"{name}: ok")
PY
}

set -m  # background runs get SIGINT as any process does, not ignored as a script's jobs are
# Headless: a tap after the opening transition, then the run would go on for ten minutes of app time.
printf '2.5 tap Centre\n' >"$work/tap.script"
for sig in TERM INT; do
  run="$work/$sig"
  "$program" --headless --assets "$scenes" --settings "$run.settings.json" --seed 1 --script "$work/tap.script" \
    --seconds 600 --trace "$run.jsonl" --record "$run.rec" >"$run.out" 2>&1 &
  pid=$!
  waitFor "$run.jsonl" '"event":"tap"'
  kill -"$sig" "$pid"
  set +e; wait "$pid"; code=$?; set -e
  check "$sig" "$code" "$((128 + $(kill -l "$sig")))"
done

# SIGKILL: nothing runs at the end, yet what was written at the frames' ends stays.
printf '2.5 tap Centre\n2.6 tap-at 5 5\n' >"$work/taps.script"
"$program" --headless --assets "$scenes" --settings "$work/kill.settings.json" --seed 1 --script "$work/taps.script" \
  --seconds 600 --trace "$work/kill.jsonl" --record "$work/kill.rec" >"$work/kill.out" 2>&1 &
pid=$!
waitFor "$work/kill.jsonl" '"x":5'
kill -KILL "$pid"
wait "$pid" || true
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
events = [json.loads(l) for l in open(f"{work}/kill.jsonl")]
assert len([e for e in events if e["event"] == "tap"]) == 2, events
recording = open(f"{work}/kill.rec").read()
assert "2.5 tap Centre" in recording and "tap-at 5 5" in recording, recording
assert "quit" not in recording, recording
print("kill: ok")
PY

# Windowed, under Xvfb: SIGHUP after a click.
cat >"$work/session.sh" <<SESSION
set -euo pipefail
run="$work/HUP"
"$program" --assets "$scenes" --settings "\$run.settings.json" --seed 5 --trace "\$run.jsonl" --record "\$run.rec" \
  --seconds 60 >"\$run.out" 2>&1 &
pid=\$!
window=\$(timeout 20 xdotool search --sync --name "Sound board" | head -n 1)
$(declare -f waitFor)
waitFor "\$run.jsonl" '"phase":"end"'
xdotool mousemove --window "\$window" 270 480 click 1
waitFor "\$run.jsonl" '"event":"tap"'
kill -HUP "\$pid"
set +e; wait "\$pid"; echo \$? >"\$run.code"
SESSION
xvfb-run -a -s "-screen 0 1024x1100x24" bash "$work/session.sh"
check HUP "$(cat "$work/HUP.code")" 129
