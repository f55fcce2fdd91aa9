#!/usr/bin/env bash
# The CPU an app left alone takes, beside the floor of a program that draws once and then waits.
#   idle_cpu.sh [desktop|page|all] [BUILD_DIR]
# desktop: the windowed app under Xvfb (started here when no DISPLAY is set), on the board as it opens and
#          on the random grey background (a picture that changes every frame), against bench/BareSdl.cpp's
#          window that draws once and waits for events.
# page:    the page of build-web/site (or $SITE_DIR) in headless Chromium (all its processes together), on the board,
#          on the random grey background and on the board with its game clock stopped (nothing moves: the cost of
#          the app's frames themselves), against a page that clears its WebGL canvas once, against one that changes
#          a patch of it as many times a second as the board presented (the board's character breathes and blinks:
#          the browser's cost of showing those frames), and against the same page doing nothing on a 16 ms timer
#          (what the app waits on while its picture stays) and at every display refresh (what it waits on while its
#          picture moves every frame).
#          Each run also says, on stderr, where its CPU went by Chromium process.
# Each figure is the CPU time the processes took over 20 s (after the opening transition has played),
# as a percentage of one core. SECONDS_MEASURED and SECONDS_SETTLE change the two lengths.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"
build="${2:-$root/build}"
measure="${SECONDS_MEASURED:-20}"
settle="${SECONDS_SETTLE:-4}"
tick="$(getconf CLK_TCK)"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# CPU ticks (user + system, all threads) of a process and every process below it.
tree_ticks() {
  python3 - "$1" <<'EOF'
import os, sys
root = int(sys.argv[1])
children, ticks = {}, {}
for d in os.listdir('/proc'):
    if not d.isdigit():
        continue
    try:
        with open(f'/proc/{d}/stat') as f:
            fields = f.read().rsplit(')', 1)[1].split()
    except OSError:
        continue
    pid, ppid = int(d), int(fields[1])
    children.setdefault(ppid, []).append(pid)
    ticks[pid] = int(fields[11]) + int(fields[12])
total, todo = 0, [root]
while todo:
    p = todo.pop()
    total += ticks.get(p, 0)
    todo.extend(children.get(p, []))
print(total)
EOF
}

# Percentage of one core a running process tree takes over the measured time.
measure_pid() {
  local pid="$1"
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "the process ended early" >&2; return 1; }
  local before after
  before="$(tree_ticks "$pid")"
  sleep "$measure"
  after="$(tree_ticks "$pid")"
  python3 -c "print(f'{($after - $before) / $tick / $measure * 100:.2f}')"
}

desktop() {
  if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb >/dev/null || { echo "idle_cpu: Xvfb is needed for the desktop figure" >&2; return 1; }
    local n=$((90 + RANDOM % 100))
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=("$!")
    export DISPLAY=":$n"
    sleep 1
  fi
  local app="$build/bin/soundboard" bare="$build/bin/bare_sdl"
  [ -x "$app" ] && [ -x "$bare" ] || { echo "idle_cpu: build soundboard and bare_sdl in $build first" >&2; return 1; }
  echo '{}' >"$work/board.json"
  echo '{"background_index": 11}' >"$work/grey.json"
  local p a g f
  "$app" --settings "$work/board.json" >/dev/null 2>&1 &
  p=$!; pids+=("$p"); a="$(measure_pid "$p")"; kill "$p"; wait "$p" 2>/dev/null || true
  "$app" --settings "$work/grey.json" >/dev/null 2>&1 &
  p=$!; pids+=("$p"); g="$(measure_pid "$p")"; kill "$p"; wait "$p" 2>/dev/null || true
  "$bare" "$root/assets/sprites/ui/block.png" --window >/dev/null 2>&1 &
  p=$!; pids+=("$p"); f="$(measure_pid "$p")"; kill "$p"; wait "$p" 2>/dev/null || true
  echo "desktop idle CPU over ${measure} s (% of one core): board $a, random grey $g; floor (draws once) $f"
}

page() {
  local site="${SITE_DIR:-$root/build-web/site}"
  [ -f "$site/index.html" ] || { echo "idle_cpu: build the page first (scripts/web.sh)" >&2; return 1; }
  mkdir -p "$work/floor"
  # The floor: a page that clears its WebGL canvas once; with ?rate=N it also changes a patch of it (the size of the
  # board's character) N times a second, as the board's own animation does: the browser's cost of showing those.
  # With ?loop=timer it runs an empty callback every 16 ms, with ?loop=raf one at every display refresh: the cost of
  # waking the page's thread 60 times a second, whatever the frame then does.
  cat >"$work/floor/index.html" <<'EOF'
<!doctype html><body style="margin:0"><canvas id="c" width="540" height="960"></canvas>
<script>
const gl = document.getElementById('c').getContext('webgl', { preserveDrawingBuffer: true });
gl.clearColor(1, 1, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT);
const rate = Number(new URLSearchParams(location.search).get('rate')) || 0;
window.presents = 0;
if (rate > 0) {
  gl.enable(gl.SCISSOR_TEST); gl.scissor(116, 410, 308, 312);
  setInterval(() => { gl.clearColor(1, window.presents % 2 ? 1 : 0.95, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT); ++window.presents; }, 1000 / rate);
}
const loop = new URLSearchParams(location.search).get('loop');
if (loop === 'timer') setInterval(() => {}, 16);
if (loop === 'raf') { const f = () => requestAnimationFrame(f); requestAnimationFrame(f); }
</script>
EOF
  local port=$((20000 + RANDOM % 20000))
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
  pids+=("$!")
  python3 -m http.server $((port + 1)) --bind 127.0.0.1 --directory "$work/floor" >/dev/null 2>&1 &
  pids+=("$!")
  sleep 1
  local run=(node "$root/bench/idle_page.mjs") a ar g gr k f r rr t v
  read -r a ar < <("${run[@]}" "http://127.0.0.1:$port/index.html" "$settle" "$measure")
  read -r g gr < <("${run[@]}" "http://127.0.0.1:$port/index.html" "$settle" "$measure" '{"background_index": 11}')
  read -r k _ < <("${run[@]}" --stop-clock "http://127.0.0.1:$port/index.html" "$settle" "$measure")
  read -r f _ < <("${run[@]}" "http://127.0.0.1:$((port + 1))/index.html" "$settle" "$measure")
  read -r r rr < <("${run[@]}" "http://127.0.0.1:$((port + 1))/index.html?rate=$ar" "$settle" "$measure")
  read -r t _ < <("${run[@]}" "http://127.0.0.1:$((port + 1))/index.html?loop=timer" "$settle" "$measure")
  read -r v _ < <("${run[@]}" "http://127.0.0.1:$((port + 1))/index.html?loop=raf" "$settle" "$measure")
  echo "page idle CPU over ${measure} s (% of one core, every Chromium process): board $a ($ar frames presented a second)," \
       "random grey $g ($gr a second), board with its clock stopped $k; floor (draws once) $f, floor changing a patch $rr times a second $r," \
       "floor with an empty 16 ms timer $t, floor with an empty callback at every display refresh $v"
}

case "$what" in
  desktop) desktop ;;
  page) page ;;
  all) desktop; page ;;
  *) echo "usage: idle_cpu.sh [desktop|page|all] [BUILD_DIR]" >&2; exit 2 ;;
esac
