#!/usr/bin/env bash
# The app as a static web page, built with emscripten into build-web/site/
# (index.html, soundboard.js, soundboard.wasm, soundboard.data, the manifest, its icons and the service worker,
# each with a gzip and a brotli copy beside it).
#   web.sh                build it
#   web.sh --serve [PORT] build it, then serve the folder on 127.0.0.1 (default port 8080) until stopped,
#                         sending the compressed copies to browsers that accept them (web/serve.py)
#   web.sh --test         build it, then run the browser tests in headless Chromium (tests/web/page_test.mjs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-web"
mode="${1:-}"

"$root/scripts/setup.sh" --web
# Debian's emscripten runs its JavaScript optimiser from the system's Node.js modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$dir" -j"${SOUNDBOARD_JOBS:-6}"
site="$dir/site"
echo "web: the page is in $site ($(du -sh "$site" | cut -f1) in $(find "$site" -type f | wc -l) files)"

case "$mode" in
  "") ;;
  --serve)
    port="${2:-8080}"
    echo "web: serving $site at http://127.0.0.1:$port/ (Ctrl-C stops)"
    exec python3 "$root/web/serve.py" "$site" "$port"
    ;;
  --test)
    status=0
    node "$root/tests/web/page_test.mjs" "$site" "$root/tests/web" || status=1
    node "$root/tests/web/access_test.mjs" "$site" "$root/tests/web" || status=1
    exit "$status"
    ;;
  *) echo "web: unknown option $mode (use --serve [PORT] or --test)" >&2; exit 2 ;;
esac
