#!/usr/bin/env bash
# Builds the app (and only the app, not the tests or benchmarks) and starts it; any arguments are passed on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target soundboard
exec "$root/build/bin/soundboard" "$@"
