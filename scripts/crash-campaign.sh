#!/usr/bin/env bash
# Kills the game N times at random moments and checks what it left:
#   scripts/crash-campaign.sh N [DATA_DIR]
# The rounds take the screens in turn: a level (the bot on the highest
# unlocked level, resuming the saved game; one round in five picks a lower
# level from the map instead), the home screen (a player opening the shop, the
# settings, the sound switch and the sign-in panel), a level again, and an
# endless run (the bot). Each round SIGKILLs the game after a random 10 ms to
# 1.5 s, checks the store (SQLite integrity; the saved-game keys of one save,
# fitting its level; no unlocked level, best star or endless best lost) and
# relaunches: the relaunch must exit normally and, after a level round, show
# exactly the saved game it resumed.
# A game that dies before the kill, or of anything but the kill, is a failure
# (a crash of its own), and so is one that will not start.
# The rounds share one data folder, so the player's progress grows as it would.
# Prints kills, deaths of the game's own, inconsistent saves, unreadable
# stores and failed launches; exits non-zero if any round failed. Needs
# build/brickvolley (scripts/setup.sh), or BV_GAME naming another build.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-}
if ! [[ "$rounds" =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ]; then
  echo "usage: scripts/crash-campaign.sh N [DATA_DIR]" >&2
  exit 2
fi
game=${BV_GAME:-build/brickvolley}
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

# The home round's hands: panels opened and closed again and again, each
# writing the store (skin selection, sound switch, sign-in state).
home_script="$logs/home.jsonl"
: >"$home_script"
# (panels slide in and out: each press waits for the last one's panel to settle)
for ((f = 40; f < 40000; f += 480)); do
  for step in "0 ButtonHomeShop" "60 BuyBall1" "120 ButtonCloseShop" "180 ButtonSetting" "240 ButtonSound" \
              "300 ButtonCloseSetting" "360 HomeSignIn" "420 SignInClose"; do
    read -r at name <<<"$step"
    printf '{"frame":%d,"click":"%s"}\n' $((f + at)) "$name" >>"$home_script"
  done
done

# A data folder the game never opened sends a launch straight into level 1
# (the first launch), not to the home screen: open it once the way a new
# player does, so that every home round sees the home screen.
if ! "$python" scripts/check_store.py "$data" --progress 2>/dev/null | grep -qv '"b": 0'; then
  if ! timeout 60 "$game" --headless --data-dir "$data" --frames 3 >/dev/null 2>"$logs/first-launch.log"; then
    echo "crash-campaign: the first launch failed: $(tail -1 "$logs/first-launch.log")" >&2
    exit 1
  fi
fi

kills=0 died=0 inconsistent=0 unreadable=0 failed=0 resumes=0 lost=0
screens=(level home level endless)
declare -A killed_on=()
for ((round = 1; round <= rounds; round++)); do
  seed=$((RANDOM * 32768 + RANDOM))
  screen=${screens[$(((round - 1) % ${#screens[@]}))]}
  level=$(unlocked)
  ((level > 1 && RANDOM % 5 == 0)) && level=$((1 + RANDOM % level))
  case $screen in
    level) args=(--autoplay --level "$level") ;;
    home) args=(--input "$home_script") ;;
    endless) args=(--autoplay --endless) ;;
  esac
  "$python" scripts/check_store.py "$data" --progress >"$logs/progress.json" 2>/dev/null || echo '{"b":0,"stars":{}}' >"$logs/progress.json"
  "$game" --headless "${args[@]}" --seed "$seed" --data-dir "$data" --frames 100000000 \
    >/dev/null 2>"$logs/run-$round.log" &
  pid=$!
  sleep "$(printf '0.%03d' $((10 + RANDOM % 990)))"
  [ $((RANDOM % 3)) -eq 0 ] && sleep 0.5
  # A game that has died but is not yet reaped still takes the signal: only
  # its exit status tells our kill from a death of its own.
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  if ((status == 128 + 9)); then
    kills=$((kills + 1))
    killed_on[$screen]=$((${killed_on[$screen]:-0} + 1))
  else
    died=$((died + 1))
    if ((status > 128)); then how="of signal $((status - 128))"; else how="with exit code $status"; fi
    echo "round $round ($screen, seed $seed): the game died by itself $how before the kill: $(tail -1 "$logs/run-$round.log")"
  fi

  # Corrupt stores are moved aside by the game; one appearing means a kill broke it.
  if compgen -G "$data/prefs.sqlite.corrupt-*" >/dev/null; then
    unreadable=$((unreadable + 1))
    echo "round $round ($screen, seed $seed): the game moved a corrupt store aside"
    mkdir -p "$logs/corrupt-$round" && mv "$data"/prefs.sqlite.corrupt-* "$logs/corrupt-$round/"
  fi
  rc=0
  verdict=$("$python" scripts/check_store.py "$data") || rc=$?
  if ((rc == 2)); then
    unreadable=$((unreadable + 1))
    echo "round $round ($screen, seed $seed): $verdict"
  elif ((rc != 0)); then
    inconsistent=$((inconsistent + 1))
    echo "round $round ($screen, seed $seed): $verdict"
  fi
  if ! verdict=$("$python" scripts/check_store.py "$data" --progress --not-below "$logs/progress.json"); then
    lost=$((lost + 1))
    echo "round $round ($screen, seed $seed): $verdict"
  fi

  # The relaunch: a few frames on the same level, resuming what was saved. It
  # saves again at once, so it is checked against a copy of the store before it.
  rm -rf "$logs/before" && mkdir -p "$logs/before"
  cp -a "$data"/prefs.sqlite* "$logs/before/" 2>/dev/null || true
  launch=0
  relaunch=(--level "$level")
  [ "$screen" = level ] || relaunch=()
  timeout 60 "$game" --headless "${relaunch[@]}" --seed "$seed" --data-dir "$data" --frames 3 --dump-state \
    >"$logs/relaunch-$round.json" 2>"$logs/relaunch-$round.log" || launch=$?
  if ((launch != 0)); then
    failed=$((failed + 1))
    echo "round $round ($screen, seed $seed): relaunch exited $launch: $(tail -1 "$logs/relaunch-$round.log")"
  elif ((rc == 0)) && [ "$screen" = level ]; then
    verdict=$("$python" scripts/check_store.py "$logs/before" --resumed "$logs/relaunch-$round.json" \
      --level "$level") || rc=$?
    if ((rc != 0)); then
      failed=$((failed + 1))
      echo "round $round ($screen, seed $seed): relaunch: $verdict"
    elif [[ "$verdict" == resumed:* ]]; then
      resumes=$((resumes + 1))
    fi
  fi
done

echo
echo "kills: $kills  died by itself: $died  inconsistent saves: $inconsistent  unreadable stores: $unreadable  failed launches: $failed  lost progress: $lost"
echo "kills by screen: level ${killed_on[level]:-0}  home ${killed_on[home]:-0}  endless ${killed_on[endless]:-0}"
echo "relaunches that resumed the saved game and showed it exactly: $resumes"
echo "data folder: $data (logs in $logs)"
((died + inconsistent + unreadable + failed + lost == 0))
