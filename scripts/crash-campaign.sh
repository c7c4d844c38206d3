#!/usr/bin/env bash
# Kills the game N times at random moments of autoplay and checks what it left:
#   scripts/crash-campaign.sh N [DATA_DIR]
# Each round starts the bot on the highest unlocked level (resuming the saved
# game; one round in five picks a lower level from the map instead), SIGKILLs
# it after a random 10 ms to 1.5 s, checks the store (SQLite integrity; the
# saved-game keys of one save, fitting its level; no unlocked level or best
# star lost) and relaunches: the relaunch must exit normally and show exactly
# the saved game it resumed.
# The rounds share one data folder, so the player's progress grows as it would.
# Prints kills, inconsistent saves, unreadable stores and failed launches; exits
# non-zero if any round failed. Needs build/brickvolley (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-}
if ! [[ "$rounds" =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ]; then
  echo "usage: scripts/crash-campaign.sh N [DATA_DIR]" >&2
  exit 2
fi
game=build/brickvolley
[ -x "$game" ] || { echo "crash-campaign: $game missing; run scripts/setup.sh" >&2; exit 2; }
python=/usr/bin/python3
data=${2:-$(mktemp -d "${TMPDIR:-/tmp}/bv-crash-XXXXXX")}
mkdir -p "$data"
logs="$data.logs"
mkdir -p "$logs"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

levels=$(ls assets/levels | grep -c '^mapdata')
# The highest unlocked level as the store holds it (1 before the first run);
# past the last level the bot starts over at 1.
unlocked() {
  local b
  b=$("$python" scripts/check_store.py "$data" --unlocked 2>/dev/null || echo 1)
  ((b <= levels)) && echo "$b" || echo 1
}

kills=0 inconsistent=0 unreadable=0 failed=0 resumes=0 lost=0
for ((round = 1; round <= rounds; round++)); do
  seed=$((RANDOM * 32768 + RANDOM))
  level=$(unlocked)
  ((level > 1 && RANDOM % 5 == 0)) && level=$((1 + RANDOM % level))
  "$python" scripts/check_store.py "$data" --progress >"$logs/progress.json" 2>/dev/null || echo '{"b":0,"stars":{}}' >"$logs/progress.json"
  "$game" --headless --autoplay --level "$level" --seed "$seed" --data-dir "$data" --frames 100000000 \
    >/dev/null 2>"$logs/run-$round.log" &
  pid=$!
  sleep "$(printf '0.%03d' $((10 + RANDOM % 990)))"
  [ $((RANDOM % 3)) -eq 0 ] && sleep 0.5
  if kill -KILL "$pid" 2>/dev/null; then
    kills=$((kills + 1))
  else
    echo "round $round: the game had already ended (seed $seed)"
  fi
  wait "$pid" 2>/dev/null || true

  # Corrupt stores are moved aside by the game; one appearing means a kill broke it.
  if compgen -G "$data/prefs.sqlite.corrupt-*" >/dev/null; then
    unreadable=$((unreadable + 1))
    echo "round $round: the game moved a corrupt store aside (seed $seed)"
    mkdir -p "$logs/corrupt-$round" && mv "$data"/prefs.sqlite.corrupt-* "$logs/corrupt-$round/"
  fi
  rc=0
  verdict=$("$python" scripts/check_store.py "$data") || rc=$?
  if ((rc == 2)); then
    unreadable=$((unreadable + 1))
    echo "round $round (seed $seed): $verdict"
  elif ((rc != 0)); then
    inconsistent=$((inconsistent + 1))
    echo "round $round (seed $seed): $verdict"
  fi
  if ! verdict=$("$python" scripts/check_store.py "$data" --progress --not-below "$logs/progress.json"); then
    lost=$((lost + 1))
    echo "round $round (seed $seed): $verdict"
  fi

  # The relaunch: a few frames on the same level, resuming what was saved. It
  # saves again at once, so it is checked against a copy of the store before it.
  rm -rf "$logs/before" && mkdir -p "$logs/before"
  cp -a "$data"/prefs.sqlite* "$logs/before/" 2>/dev/null || true
  launch=0
  timeout 60 "$game" --headless --level "$level" --seed "$seed" --data-dir "$data" --frames 3 --dump-state \
    >"$logs/relaunch-$round.json" 2>"$logs/relaunch-$round.log" || launch=$?
  if ((launch != 0)); then
    failed=$((failed + 1))
    echo "round $round (seed $seed): relaunch exited $launch: $(tail -1 "$logs/relaunch-$round.log")"
  elif ((rc == 0)); then
    verdict=$("$python" scripts/check_store.py "$logs/before" --resumed "$logs/relaunch-$round.json" \
      --level "$level") || rc=$?
    if ((rc != 0)); then
      failed=$((failed + 1))
      echo "round $round (seed $seed): relaunch: $verdict"
    elif [[ "$verdict" == resumed:* ]]; then
      resumes=$((resumes + 1))
    fi
  fi
done

echo
echo "kills: $kills  inconsistent saves: $inconsistent  unreadable stores: $unreadable  failed launches: $failed  lost progress: $lost"
echo "relaunches that resumed the saved game and showed it exactly: $resumes"
echo "data folder: $data (logs in $logs)"
((inconsistent + unreadable + failed + lost == 0))
