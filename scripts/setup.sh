#!/usr/bin/env bash
# Installs what the game needs from Debian's packages (only what is missing),
# then configures and builds. Usage: scripts/setup.sh [--with-sanitizers] [--with-web]
#   --with-sanitizers  also the ASan + UBSan tree, build-asan/
#   --with-web         also the browser build, build-web/ (scripts/web.sh), with
#                      what it needs: emscripten, the source packages' index
#                      (a deb-src entry for the archive this machine installs
#                      from), and Chromium with its driver for the tests
set -euo pipefail
cd "$(dirname "$0")/.."

with_sanitizers=0
with_web=0
for a in "$@"; do
  case "$a" in
    --with-sanitizers) with_sanitizers=1 ;;
    --with-web) with_web=1 ;;
    *) echo "setup: unknown option '$a'" >&2; exit 2 ;;
  esac
done

packages=(
  cmake g++ make ninja-build lld pkg-config ccache
  libbox2d-dev libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core xvfb xauth
  libssl-dev openssl zlib1g-dev libpq-dev postgresql libboost-dev nginx-light curl
  python3-matplotlib python3-pil python3-numpy
  libargon2-dev chromium chromium-driver python3-selenium
  help2man desktop-file-utils appstream lintian dpkg-dev systemd
)
web_packages=(emscripten nodejs tcl dpkg-dev chromium chromium-driver python3-selenium)
((with_web)) && packages+=("${web_packages[@]}")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# The browser build compiles its libraries from Debian's source packages: the
# same archive and suites as the machine's own entries, as deb-src. The
# security archive's sources are left out: its source index names versions
# whose files mirrors do not always carry, and the release's own are enough.
src_list=/etc/apt/sources.list.d/brickvolley-web-src.sources
if ((with_web)) && [ ! -f "$src_list" ] && [ ! -f "${src_list%.sources}.list" ]; then
  entries=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    entries=$(awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb/ && !/deb-src/ && !/debian-security/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' \
      /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$entries" ] && [ -f /etc/apt/sources.list ]; then
    entries=$(grep -v debian-security /etc/apt/sources.list | sed -n 's/^deb \(.*\)/deb-src \1/p')
    src_list=/etc/apt/sources.list.d/brickvolley-web-src.list
  fi
  if [ -n "$entries" ]; then
    echo "setup: adding the source packages' index ($src_list)"
    printf '%s\n' "$entries" | $sudo tee "$src_list" > /dev/null
    $sudo apt-get update -qq
  fi
fi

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
# Ninja keeps every core busy across targets (make finishes each library
# before the next target's compiles start); a tree configured before keeps the
# generator it has.
configure() {  # configure DIR CMAKE-ARGS...
  local dir=$1; shift
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || ! command -v ninja > /dev/null || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@"
}
stage "configure build/" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "build build/ (-j $jobs)" cmake --build build -j "$jobs"

if ((with_sanitizers)); then
  stage "configure build-asan/" configure build-asan -DCMAKE_BUILD_TYPE=Debug -DBV_SANITIZE=ON -DBV_BENCH=OFF
  stage "build build-asan/ (-j $jobs)" cmake --build build-asan -j "$jobs" --target bv_tests brickvolley
fi

if ((with_web)); then
  scripts/web.sh
fi
