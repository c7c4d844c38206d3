#!/usr/bin/env bash
# Times the build and the test command on two cores from clean clones of the
# committed tree (HEAD), with ccache off, and prints
#   FIGURE build_s_2core N   a clean Release build of build/ (-j2)
#   FIGURE test_s_2core N    scripts/test.sh from a clean clone (every build, every suite)
# plus each stage's time. The browser build's libraries are taken from their
# cache outside the tree (~/.cache/brickvolley-web; scripts/web.sh
# --libraries-only fills it first when it is empty).
# Usage: bench/build_times.sh [--cores 2,3] [--only build|test] [--keep]
#   --cores  the two CPUs to pin to (taskset -c); default: the first two this shell may use
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cores=""
only=""
keep=0
while (($#)); do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "build_times: unknown option '$1'" >&2; exit 2 ;;
  esac
done
if [ -z "$cores" ]; then
  cores=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read -r a b; do seq "$a" "${b:-$a}"; done |
          head -2 | paste -sd,)
fi
[ "$(taskset -c "$cores" nproc)" = 2 ] || { echo "build_times: --cores must name two usable CPUs (got '$cores')" >&2; exit 2; }

work=$(mktemp -d /tmp/bv-build-times.XXXXXX)
if ((keep)); then echo "build_times: keeping $work"; else trap 'rm -rf "$work"' EXIT; fi
export CCACHE_DISABLE=1
unset BV_JOBS  # the test command sizes itself from the two cores it sees
echo "build_times: commit $(git rev-parse --short HEAD), cores $cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$only" != build ]; then
  taskset -c "$cores" scripts/web.sh --libraries-only | sed 's/^/  /'
fi

if [ "$only" != test ]; then
  git clone -q "$root" "$work/build-clone"
  (cd "$work/build-clone" && cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > "$work/build-configure.log")
  start=$(date +%s.%N)
  (cd "$work/build-clone" && /usr/bin/time -o "$work/build.cpu" -f "%U %S" \
     taskset -c "$cores" cmake --build build -j2 > "$work/build.log" 2>&1) ||
    { tail -40 "$work/build.log"; echo "build_times: the build failed" >&2; exit 1; }
  end=$(date +%s.%N)
  read -r user sys < "$work/build.cpu"
  printf '  build: %.0f s of CPU, load at the end %s\n' "$(echo "$user + $sys" | bc)" "$(cut -d' ' -f1 /proc/loadavg)"
  printf 'FIGURE build_s_2core %.0f\n' "$(echo "$end - $start" | bc)"
fi

if [ "$only" != build ]; then
  git clone -q "$root" "$work/test-clone"
  start=$(date +%s.%N)
  rc=0
  (cd "$work/test-clone" && /usr/bin/time -o "$work/test.cpu" -f "%U %S" \
     taskset -c "$cores" scripts/test.sh > "$work/test.log" 2>&1) || rc=$?
  end=$(date +%s.%N)
  grep -E '^(setup: |web: .* took|== )' "$work/test.log" | sed 's/^/  /'
  read -r user sys < "$work/test.cpu"
  printf '  test command: %.0f s of CPU, exit %d, load at the end %s\n' "$(echo "$user + $sys" | bc)" "$rc" \
    "$(cut -d' ' -f1 /proc/loadavg)"
  ((rc == 0)) || { grep -E 'tests failed|\*\*\*Failed|\(Failed\)|Timeout' "$work/test.log" | head -20; echo "build_times: the test command failed" >&2; exit 1; }
  elapsed=$(echo "$end - $start" | bc)
  printf 'FIGURE test_s_2core %.0f\n' "$elapsed"
  printf '  (%d min %02d s)\n' "$(echo "$elapsed / 60" | bc)" "$(echo "$elapsed % 60 / 1" | bc)"
fi
