#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Runs apt-get directly as root and through sudo otherwise.
#   setup.sh                the build, the app and the test suite
#   setup.sh --asset-tools  also the tools that remake the committed sounds and pictures
#   setup.sh --web          also the WebAssembly toolchain, the decoders it compiles, the font subsetter and a
#                           headless browser
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsndfile1-dev libcli11-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev fonts-dejavu-core
  libopenal-dev libgif-dev libstb-dev zlib1g-dev
  python3 python3-jsonschema
  xvfb xauth xdotool libx11-dev
  clang libclang-rt-14-dev
)
for arg in "$@"; do
  case "$arg" in
    --asset-tools) PACKAGES+=(espeak-ng sox librsvg2-bin zopfli) ;;
    --web) PACKAGES+=(emscripten chromium nodejs fonttools) ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
