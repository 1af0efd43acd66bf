#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, only those missing,
# so a second run costs a dpkg query and nothing more.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build clang-format ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev libboost-program-options-dev
  libmsgpack-cxx-dev nlohmann-json3-dev
  libsdl2-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
  libcurl4-openssl-dev
  libfreetype-dev libpng-dev libzip-dev
  fonts-noto-cjk
  python3
  xvfb xauth
  chromium
  strace
  redis-server libhiredis-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The machine image may carry its own Node.js build that bundles npm and conflicts with
# Debian's npm package: only ask for Node when there is none.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
