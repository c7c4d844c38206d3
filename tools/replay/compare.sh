#!/usr/bin/env bash
# Plays the same seeded games with two builds of the game and compares their
# full state at the end (--dump-state): a change meant to make play cheaper
# must leave every game exactly as it was. Usage:
#   tools/replay/compare.sh OLD_BINARY NEW_BINARY [SEED]
# Each game runs headless with the bot, in a fresh data folder; the cases are
# whole levels (1, 27, 164, 200), the same levels stopped mid-volley, and an
# endless game. Prints one line per case and exits 1 when any differs.
#
# The live-object count ("objects": "total") is left out of the comparison:
# it counts the pools' idle copies too, and a build that makes them ahead at
# a level's start (so play takes nothing from the heap) holds more of them
# without a single thing in the game being otherwise. The active objects are
# compared; the two totals are printed beside a case when they differ.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BINARY NEW_BINARY [SEED]" >&2
  exit 2
fi
old=$1 new=$2 seed=${3:-3}
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "compare: $b is not a program" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/bv-replay.XXXXXX")
trap 'rm -rf "$work"' EXIT

cases=(
  "level-1|--level 1"
  "level-27|--level 27"
  "level-27-mid|--level 27 --frames 1200"
  "level-164|--level 164"
  "level-164-mid|--level 164 --frames 2500"
  "level-200|--level 200"
  "level-200-mid|--level 200 --frames 5000"
  "endless|--endless --frames 20000"
)
play() {  # binary, output file, options...
  local bin=$1 out=$2
  shift 2
  local data
  data=$(mktemp -d "$work/data.XXXXXX")
  # The data folder's own name, and where each build's tree keeps its
  # assets, are the things two runs may not share.
  "$bin" --headless --autoplay --seed "$seed" --dump-state --data-dir "$data" "$@" 2>/dev/null |
    sed -E "s|$data|DATA|g; s|\"assetsDir\":\"[^\"]*\"|\"assetsDir\":\"ASSETS\"|" > "$out" || true
  grep -oE '"objects":\{"active":[0-9]+,"total":[0-9]+\}' "$out" | grep -oE '[0-9]+\}' | tr -d '}' > "$out.total" || true
  sed -i -E 's/("objects":\{"active":[0-9]+),"total":[0-9]+\}/\1}/' "$out"
}
totals() {  # old and new live-object counts of a case, when they differ
  local a b
  a=$(cat "$1.total" 2>/dev/null) b=$(cat "$2.total" 2>/dev/null)
  [ "$a" = "$b" ] || echo " (live objects, idle pooled copies included: $a -> $b)"
}
status=0
for c in "${cases[@]}"; do
  name=${c%%|*}
  read -r -a opts <<< "${c#*|}"
  play "$old" "$work/$name.old" "${opts[@]}"
  play "$new" "$work/$name.new" "${opts[@]}"
  if [ ! -s "$work/$name.old" ]; then
    echo "$name: the old build printed no state"
    status=1
  elif cmp -s "$work/$name.old" "$work/$name.new"; then
    echo "$name: same$(totals "$work/$name.old" "$work/$name.new")"
  else
    echo "$name: DIFFERS"
    diff <(tr ',' '\n' < "$work/$name.old") <(tr ',' '\n' < "$work/$name.new") | head -20 || true
    status=1
  fi
done
exit $status
