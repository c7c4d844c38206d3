#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and
# runs each for SECONDS, then prints executions and findings per target.
#   scripts/fuzz.sh SECONDS [TARGET...]     (default: every target, one at a time)
# BV_FUZZ_PARALLEL=N runs N targets at once (the machine is shared: keep it low).
# Seeds come from fuzz/corpus/<target>/ (new inputs go to build-fuzz/corpus/, not
# the tree); every new finding is written to fuzz/crashes/<target>/, where the
# replay test of the normal build picks it up. Exits non-zero on any finding,
# new or known, and when a target cannot run (executes nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
shift

targets=("$@")
if ((${#targets[@]} == 0)); then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

# BV_FUZZ_BIN_DIR names ready fuzz programs (fuzz_<target>) and skips the
# build; BV_FUZZ_WORK (default build-fuzz) holds corpora, logs and scratch;
# BV_FUZZ_CRASHES (default fuzz/crashes) is where findings are kept.
work=${BV_FUZZ_WORK:-build-fuzz}
crash_root=${BV_FUZZ_CRASHES:-fuzz/crashes}
bin=${BV_FUZZ_BIN_DIR:-}
if [ -z "$bin" ]; then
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
  jobs=${BV_JOBS:-$(nproc)}
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBV_FUZZ=ON \
        -DBV_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"
  bin=build-fuzz
fi

# Scratch files of the targets (level folders, stores) stay in memory if we can.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target for the time given, restarting after a finding (libFuzzer
# stops at the first) until the time is spent or five findings are in. Each
# run writes its findings to a scratch folder first: a new one is kept in
# $crash_root/<target>/, a known one (same contents, same name) found again
# is counted and the kept file left as it is. A run that executes nothing and
# writes no finding means the target cannot run: it stops the target.
run_target() {
  local name=$1 corpus="$work/corpus/$1" crashes="$crash_root/$1" log="$work/logs/$1.log"
  local scratch="$work/artifacts/$1"
  mkdir -p "$corpus" "$crashes" "$work/logs"
  : > "$log"
  local end left runs=0 execs=0 findings=0 known=0 broken="" rc ran f
  local dict=fuzz/dict/lists.dict
  [[ "$name" == *json* || "$name" == update_check* || "$name" == input_script* ]] && dict=fuzz/dict/json.dict
  [[ "$name" == *address* ]] && dict=fuzz/dict/address.dict
  end=$((SECONDS + seconds))
  while left=$((end - SECONDS)); ((left > 0 && findings < 5)); do
    runs=$((runs + 1))
    rm -rf "$scratch" && mkdir -p "$scratch"
    rc=0
    "$bin/fuzz_$name" "$corpus" "fuzz/corpus/$name" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 -dict="$dict" -print_final_stats=1 -artifact_prefix="$scratch/" >"$log.run" 2>&1 || rc=$?
    cat "$log.run" >>"$log"
    ran=$(awk '/stat::number_of_executed_units/ {s += $NF} END {print s + 0}' "$log.run")
    execs=$((execs + ran))
    local artifacts=0
    for f in "$scratch"/*; do
      [ -e "$f" ] || continue
      artifacts=$((artifacts + 1))
      findings=$((findings + 1))
      if [ -e "$crashes/$(basename "$f")" ]; then
        known=$((known + 1))
        echo "$name: known finding found again: $crashes/$(basename "$f")" >>"$log"
      else
        mv "$f" "$crashes/"
        echo "$name: new finding: $crashes/$(basename "$f")" >>"$log"
      fi
    done
    if ((artifacts == 0 && (rc != 0 || ran == 0))); then
      broken="the program exited $rc after $ran executions without a finding"
      break
    fi
  done
  rm -rf "$scratch" "$log.run"
  ((execs == 0)) && [ -z "$broken" ] && broken="no input was ever executed"
  printf '%s %d %d %d %s\n' "$name" "$execs" "$findings" "$known" "${broken:--}" > "$work/logs/$name.result"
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

printf '\n%-22s %12s %9s %6s\n' target executions findings known
total=0
unrun=0
for t in "${targets[@]}"; do
  if ! read -r name execs findings known broken < "$work/logs/$t.result"; then
    echo "$t: no result (the target did not finish)"
    unrun=$((unrun + 1))
    continue
  fi
  printf '%-22s %12d %9d %6d\n' "$name" "$execs" "$findings" "$known"
  total=$((total + findings))
  if [ "$broken" != "-" ]; then
    echo "    $t cannot run: $broken (see $work/logs/$t.log)"
    unrun=$((unrun + 1))
  fi
  if ((findings > 0)); then
    grep -hE "^(==[0-9]+==ERROR|SUMMARY|$t: )" "$work/logs/$t.log" | sort -u | sed 's/^/    /' | head -10
  fi
done
echo "findings in $crash_root/<target>/; logs in $work/logs/"
((total == 0 && unrun == 0))
