#!/usr/bin/env bash
# Installs what the game needs from Debian's packages (only what is missing),
# then configures and builds. Usage: scripts/setup.sh [--with-sanitizers]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config ccache
  libbox2d-dev libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core xvfb xauth
  libssl-dev openssl zlib1g-dev libpq-dev postgresql libboost-dev nginx-light
  python3-matplotlib
  libargon2-dev chromium chromium-driver python3-selenium
  help2man desktop-file-utils appstream lintian dpkg-dev systemd
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# BV_JOBS caps parallel compiles and tests (several builds sharing one machine).
jobs=${BV_JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

if [ "${1:-}" = "--with-sanitizers" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBV_SANITIZE=ON -DBV_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs" --target bv_tests brickvolley
fi
