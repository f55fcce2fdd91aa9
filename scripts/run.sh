#!/usr/bin/env bash
# Builds the app and starts it; any arguments are passed on to it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/soundboard" "$@"
