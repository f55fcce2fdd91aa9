#!/usr/bin/env bash
# Builds and runs the tests.
#   test.sh             the suite (build/), then the whole suite again under
#                       AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/),
#                       then the fuzz smoke tests: each fuzz target for about 30 s
#                       under libFuzzer with both sanitizers (build-fuzz/, clang), then the web page:
#                       the WebAssembly build (build-web/) and its tests in headless Chromium
#   test.sh --quick     the suite only
#   test.sh --sanitize  the sanitizer suite only
#   test.sh --fuzz      the fuzz smoke tests only
#   test.sh --web       the web page's build and browser tests only
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

suite() {
  "$root/scripts/build.sh" "$root/build"
  (cd "$root/build" && ctest --output-on-failure -j"$jobs")
}
sanitized() {
  "$root/scripts/build.sh" "$root/build-asan" -DSOUNDBOARD_SANITIZE=ON -DSOUNDBOARD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  (cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")
}
fuzz() {
  # The main builds use g++; libFuzzer comes with clang, so the fuzzers get a build folder of their own.
  CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DSOUNDBOARD_FUZZ=ON -DSOUNDBOARD_TESTS=OFF \
    -DSOUNDBOARD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  (cd "$root/build-fuzz" && ctest --output-on-failure -j"$jobs")
}

web() {
  # web.sh installs its toolchain and browser (setup.sh --web) and builds with the packaged emscripten,
  # whose prebuilt system libraries need no cache of their own.
  "$root/scripts/web.sh" --test
}

case "${1:-}" in
  # Everything the whole run needs is installed first, so a missing package stops it at once, not after the suites.
  "") "$root/scripts/setup.sh" --web; suite; sanitized; fuzz; web ;;
  --quick) suite ;;
  --sanitize) sanitized ;;
  --fuzz) fuzz ;;
  --web) web ;;
  *) echo "usage: test.sh [--quick | --sanitize | --fuzz | --web]" >&2; exit 2 ;;
esac
