#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Runs apt-get directly as root and through sudo otherwise.
#   setup.sh                the build, the app and the test suite
#   setup.sh --asset-tools  also the tools that remake the committed sounds and pictures
#   setup.sh --web          also the WebAssembly toolchain, the decoders it compiles, the font subsetter, the
#                           page's icon, picture and compression tools, a headless browser, and the page tests' npm
#                           packages (tests/web/package-lock.json, into tests/web/node_modules; they drive the
#                           Debian Chromium, never a browser of their own)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web=0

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
    --web)
      PACKAGES+=(emscripten chromium nodejs librsvg2-bin brotli fonttools webp)
      # Debian's npm, unless the installed Node.js brings its own (a Node.js from elsewhere conflicts with it).
      command -v npm >/dev/null || PACKAGES+=(npm)
      web=1 ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The page tests' packages, exactly as locked; again only when the lock changed since the last install.
npm_packages() {
  local dir="$root/tests/web"
  [ "$web" = 1 ] || return 0
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.lock-installed"; then
    echo "setup: installing the page tests' npm packages in $dir" >&2
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$dir/node_modules/.lock-installed"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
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
npm_packages
