#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and
# runs each for SECONDS, then prints executions and findings per target.
#   scripts/fuzz.sh SECONDS [TARGET...]     (default: every target, one at a time)
# BV_FUZZ_PARALLEL=N runs N targets at once (the machine is shared: keep it low).
# Seeds come from fuzz/corpus/<target>/ (new inputs go to build-fuzz/corpus/, not
# the tree); every finding is written to fuzz/crashes/<target>/, where the
# replay test of the normal build picks it up.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
shift

# clang and libFuzzer's runtime are Debian packages; only this script needs them.
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

jobs=${BV_JOBS:-$(nproc)}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBV_FUZZ=ON \
      -DBV_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

# Scratch files of the targets (level folders, stores) stay in memory if we can.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target for the time given, restarting after a finding (libFuzzer
# stops at the first) until the time is spent or five findings are in.
run_target() {
  local name=$1 work="build-fuzz/corpus/$1" crashes="fuzz/crashes/$1" log="build-fuzz/logs/$1.log"
  mkdir -p "$work" "$crashes" build-fuzz/logs
  : > "$log"
  local before end left runs=0 execs=0 findings=0
  local dict=fuzz/dict/lists.dict
  [[ "$name" == *json* || "$name" == update_check* || "$name" == input_script* ]] && dict=fuzz/dict/json.dict
  [[ "$name" == *address* ]] && dict=fuzz/dict/address.dict
  before=$(ls "$crashes" | wc -l)
  end=$((SECONDS + seconds))
  while left=$((end - SECONDS)); ((left > 0 && findings < 5)); do
    runs=$((runs + 1))
    "build-fuzz/fuzz_$name" "$work" "fuzz/corpus/$name" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 -dict="$dict" -print_final_stats=1 -artifact_prefix="$crashes/" >>"$log" 2>&1 || true
    findings=$(( $(ls "$crashes" | wc -l) - before ))
  done
  execs=$(awk '/stat::number_of_executed_units/ {s += $NF} END {print s + 0}' "$log")
  printf '%s %d %d\n' "$name" "$execs" "$findings" > "build-fuzz/logs/$name.result"
}

parallel=${BV_FUZZ_PARALLEL:-1}
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

printf '\n%-22s %12s %9s\n' target executions findings
total=0
for t in "${targets[@]}"; do
  read -r name execs findings < "build-fuzz/logs/$t.result"
  printf '%-22s %12d %9d\n' "$name" "$execs" "$findings"
  total=$((total + findings))
  if ((findings > 0)); then
    grep -hE "^(==[0-9]+==ERROR|SUMMARY|$t: )" "build-fuzz/logs/$t.log" | sort -u | sed 's/^/    /' | head -10
  fi
done
echo "findings in fuzz/crashes/<target>/; logs in build-fuzz/logs/"
((total == 0))
