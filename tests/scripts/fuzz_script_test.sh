#!/usr/bin/env bash
# scripts/fuzz.sh's verdicts, with stand-in fuzz programs that behave as
# libFuzzer does (the real ones need the clang build): a clean target passes;
# one that never executes an input, one that cannot start, and one that finds
# a crash already kept must each fail the script, and the kept crash must not
# be overwritten.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/bv-fuzz-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/crashes/known"
fail=0

# Each stand-in reads -max_total_time and -artifact_prefix as libFuzzer does.
stand_in() {
  local name=$1 body=$2
  cat >"$tmp/bin/fuzz_$name" <<STUB
#!/usr/bin/env bash
for a in "\$@"; do
  case \$a in -max_total_time=*) total=\${a#*=} ;; -artifact_prefix=*) prefix=\${a#*=} ;; esac
done
$body
STUB
  chmod +x "$tmp/bin/fuzz_$name"
}
stand_in clean 'sleep "$total"; echo "stat::number_of_executed_units: 5000"; exit 0'
stand_in idle 'echo "stat::number_of_executed_units: 0"; exit 0'
stand_in broken 'echo "ERROR: no fuzz target named broken" >&2; exit 1'
stand_in known 'printf "again" >"${prefix}crash-0123abcd"; echo "==1==ERROR: AddressSanitizer: SEGV"
echo "stat::number_of_executed_units: 40"; exit 1'
printf 'kept' >"$tmp/crashes/known/crash-0123abcd"

run() {
  BV_FUZZ_BIN_DIR="$tmp/bin" BV_FUZZ_WORK="$tmp/work" BV_FUZZ_CRASHES="$tmp/crashes" \
    "$root/scripts/fuzz.sh" 1 "$@" 2>&1
}
expect() {
  local want=$1 pattern=$2 target=$3 out rc
  out=$(run "$target")
  rc=$?
  if { [ "$want" = pass ] && ((rc != 0)); } || { [ "$want" = fail ] && ((rc == 0)); } ||
     ! grep -qE "$pattern" <<<"$out"; then
    echo "target $target: expected the script to $want (exit $rc) and print /$pattern/:"
    echo "$out"
    fail=1
  fi
}
expect pass '^clean +5000 +0 +0$' clean
expect fail 'idle cannot run: .*0 executions' idle
expect fail 'broken cannot run: the program exited 1 after 0 executions' broken
expect fail '^known +[0-9]+ +[1-9][0-9]* +[1-9]' known
if [ "$(cat "$tmp/crashes/known/crash-0123abcd")" != kept ]; then
  echo "a known crash found again overwrote the kept file"
  fail=1
fi
((fail == 0)) && echo "fuzz.sh: passes a clean target, fails idle, broken and known-crash ones"
exit $fail
