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
  libssl-dev openssl zlib1g-dev libpq-dev postgresql libboost-dev nginx-light curl
  python3-matplotlib python3-pil python3-numpy
  libargon2-dev chromium chromium-driver python3-selenium
  help2man desktop-file-utils appstream lintian dpkg-dev systemd
)
# One line per stage with its time; the full output of every stage goes to
# the log named at the start (and its end is shown when a stage fails).
mkdir -p build
log=$PWD/build/setup.log
: > "$log"
echo "setup: full output in $log"
stage() {  # stage NAME COMMAND...: runs the command into the log, timed
  local name=$1; shift
  local start=$SECONDS
  echo "== $name" >> "$log"
  if "$@" >> "$log" 2>&1; then
    printf 'setup: %-34s %4ds\n' "$name" $((SECONDS - start))
  else
    local rc=$?
    printf 'setup: %-34s FAILED after %ds (exit %d); the end of %s:\n' "$name" $((SECONDS - start)) "$rc" "$log"
    tail -n 40 "$log" | sed 's/^/  | /'
    exit "$rc"
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
install_missing() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
if ((${#missing[@]})); then
  stage "install ${#missing[@]} Debian packages" install_missing
else
  printf 'setup: %-34s %4ds\n' "packages (all ${#packages[@]} present)" 0
fi

# BV_JOBS caps parallel compiles and tests (several builds sharing one machine).
jobs=${BV_JOBS:-$(nproc)}
stage "configure build/" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "build build/ (-j $jobs)" cmake --build build -j "$jobs"

if [ "${1:-}" = "--with-sanitizers" ]; then
  stage "configure build-asan/" cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBV_SANITIZE=ON -DBV_BENCH=OFF
  stage "build build-asan/ (-j $jobs)" cmake --build build-asan -j "$jobs" --target bv_tests brickvolley
fi
