#!/usr/bin/env bash
# Builds and runs the whole test suite. With --sanitize, builds into build-asan/
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build"
args=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build-asan"
  args=(-DSOUNDBOARD_SANITIZE=ON -DSOUNDBOARD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
"$root/scripts/build.sh" "$dir" "${args[@]}"
cd "$dir"
ctest --output-on-failure -j"$(nproc)"
