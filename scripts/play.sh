#!/usr/bin/env bash
# Sets up, then plays: in a window where a display exists, otherwise a
# headless autoplay demo that prints what happened.
#
#   scripts/play.sh [--with-service] [game options...]
#   scripts/play.sh --web [--listen HOST:PORT]
#
# --with-service also runs the game's own web service on loopback for the
# session: the service keeps its data (and its certificate authority) in
# BV_SERVICE_DIR (default: the game's data folder + "-service"); the game is
# pointed at it through settings.json in its data folder, trusting the
# service's authority by file; on exit the service stops and the player's own
# settings.json, if there was one, is put back.
#
# It also opens the maker's console for a newcomer: an operator "maker" with a
# one-time password printed here (made for this session, removed at its end),
# a store filled by the bot playing a few dozen levels on three installs
# against the service (real uploads, not made-up rows), and the console's
# address. After the game the service keeps serving until Ctrl-C
# (BV_SERVICE_LINGER=0: it stops with the game).
#
# --web builds the game for the browser (scripts/web.sh) and serves it with
# the service at /play/ on every interface (port 8080 unless --listen says
# otherwise; 0 takes a free one), printing the address a phone on the same
# network opens; Ctrl+C stops it. The service keeps its data in BV_SERVICE_DIR
# (default ~/.local/share/brickvolley-web-service).
set -euo pipefail
cd "$(dirname "$0")/.."

with_service=0
web=0
listen=0.0.0.0:8080
data_dir=""
args=()
while (($#)); do
  case "$1" in
    --with-service) with_service=1 ;;
    --web) web=1 ;;
    --listen)
      [ $# -ge 2 ] || { echo "play: --listen needs HOST:PORT" >&2; exit 2; }
      listen=$2; shift ;;
    --data-dir)
      [ $# -ge 2 ] || { echo "play: --data-dir needs a folder" >&2; exit 2; }
      data_dir=$2; args+=("$1" "$2"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done

if ((web)); then
  scripts/setup.sh --with-web
  service_dir=${BV_SERVICE_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/brickvolley-web-service}
  mkdir -p "$service_dir"
  run_dir=$(mktemp -d)
  service_pid=""
  stop_service() {
    if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
    rm -rf "$run_dir"
  }
  trap stop_service EXIT
  trap 'exit 130' INT TERM
  mkfifo "$run_dir/ready"
  build/server/brickvolley-service --listen "$listen" --tls-listen "${listen%:*}:0" --data-dir "$service_dir" \
    --web-root "$PWD/build-web" > "$run_dir/ready" 2> "$service_dir/service.log" &
  service_pid=$!
  ready=""
  if ! read -r -t 20 ready < "$run_dir/ready" || [ "${ready%% *}" != brickvolley-service ]; then
    echo "play: the service did not start; see $service_dir/service.log" >&2
    exit 1
  fi
  read -r _ _ http _ <<< "$ready"
  port=${http##*:}
  host=${listen%:*}
  if [ "$host" = 0.0.0.0 ] || [ "$host" = "::" ]; then
    # The address a phone on the same network reaches this machine at.
    host=$(ip -4 route get 1.1.1.1 2>/dev/null | sed -n 's/.* src \([0-9.]*\).*/\1/p' | head -1)
    [ -n "$host" ] || host=$(hostname -I 2>/dev/null | awk '{print $1}')
    [ -n "$host" ] || host=127.0.0.1
  fi
  echo "play: Brick Volley for the browser at http://$host:$port/play/ (on this machine http://127.0.0.1:$port/play/)"
  echo "play: open it on a phone on the same network; Ctrl+C stops the service (log: $service_dir/service.log)"
  wait "$service_pid"
  exit
fi

# BV_NO_SETUP=1 skips the set-up (the build is known to be current: tests);
# BV_PLAY_EXE names another build of the game to run.
[ "${BV_NO_SETUP:-}" = 1 ] || scripts/setup.sh
exe=${BV_PLAY_EXE:-build/brickvolley}

# The demo: the bot plays level 1 in a throwaway data folder, so the player's
# own first launch still opens level 1 with its tutorial; it prints a short
# summary and keeps a picture of its last frame. --verbose also shows the
# game's info lines; --dump-state the full state.
demo() {
  local verbose=0 extra=()
  for a in "$@"; do
    if [ "$a" = --verbose ]; then verbose=1; else extra+=("$a"); fi
  done
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/brickvolley-demo.XXXXXX")
  local picture=$dir/last-frame.png
  echo "play: no display found; the bot plays level 1 headless in a throwaway data folder"
  echo "play: ($dir/data, removed at the end; your own saved game is not touched)"
  local rc=0
  if ((verbose)); then
    "$exe" --headless --autoplay --level 1 --seed 7 --data-dir "$dir/data" \
      --screenshot "$picture" --summary "${extra[@]}" || rc=$?
  else
    BV_LOG=${BV_LOG:-warning} "$exe" --headless --autoplay --level 1 --seed 7 --data-dir "$dir/data" \
      --screenshot "$picture" --summary "${extra[@]}" || rc=$?
  fi
  rm -rf "$dir/data"
  return $rc
}

play() {
  # A run asked for headless is run as asked (screenshots, scripted sessions).
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --headless "* ]]; then
    "$exe" "$@"
  else
    demo "$@"
  fi
}

if ((!with_service)); then
  play "${args[@]}"
  exit
fi

# The game's own default, so the settings land where the game looks.
if [ -z "$data_dir" ]; then
  if [ -n "${XDG_DATA_HOME:-}" ]; then data_dir=$XDG_DATA_HOME/brickvolley
  elif [ -n "${HOME:-}" ]; then data_dir=$HOME/.local/share/brickvolley
  else data_dir=$PWD/brickvolley-data; fi
  args+=(--data-dir "$data_dir")
fi
service_dir=${BV_SERVICE_DIR:-${data_dir%/}-service}
mkdir -p "$data_dir" "$service_dir"

settings=$data_dir/settings.json
saved=$data_dir/settings.json.before-service
run_dir=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    "$service_exe" --remove-operator maker --data-dir "$service_dir" 2>/dev/null || true
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  # Put the player's own settings back (or remove ours).
  if [ -f "$saved" ]; then mv -f "$saved" "$settings"; else rm -f "$settings"; fi
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A settings.json left by an interrupted run of ours is not the player's.
if [ -f "$settings" ] && ! grep -q '"writtenBy": "scripts/play.sh --with-service"' "$settings"; then
  mv -f "$settings" "$saved"
fi

mkfifo "$run_dir/ready"
# The service is built under build/server/ (older trees: build/).
service_exe=${BV_SERVICE_EXE:-build/server/brickvolley-service}
[ -x "$service_exe" ] || service_exe=build/brickvolley-service
# A password for this session only: 24 characters from the system's random source.
password=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
printf '%s\n' "$password" | "$service_exe" --add-operator maker --data-dir "$service_dir" 2>/dev/null || {
  echo "play: could not add the console's operator" >&2; exit 1; }
"$service_exe" --listen 127.0.0.1:0 --data-dir "$service_dir" \
  > "$run_dir/ready" 2> "$service_dir/service.log" &
service_pid=$!
ready=""
if ! read -r -t 20 ready < "$run_dir/ready" || [ "${ready%% *}" != brickvolley-service ]; then
  echo "play: the service did not start; see $service_dir/service.log" >&2
  exit 1
fi
read -r _ _ http https _ ca console _ <<< "$ready"
ca=${ca#ca=}
console=${console#console=}
https_host=${https#https://}
echo "play: service ready at $http and $https (log: $service_dir/service.log, admin: $http/admin)"

cat > "$settings" <<JSON
{
  "writtenBy": "scripts/play.sh --with-service",
  "webService": { "host": "$https_host", "caFile": "$ca" },
  "moreApps": { "host": "$https_host" },
  "remoteSettings": { "address": "$https/remote-settings" },
  "analytics": { "uploadAddress": "$https/analytics/batch" },
  "cloudBackup": { "address": "$https" }
}
JSON

# Fill the store: the bot plays on three installs of its own; each run's
# events then go up (the next short runs send what the first left queued).
for seed in 3 8 21; do
  fill=$run_dir/install-$seed
  mkdir -p "$fill"
  cat > "$fill/settings.json" <<JSON
{ "webService": { "host": "$https_host", "caFile": "$ca" },
  "remoteSettings": { "address": "$https/remote-settings" },
  "analytics": { "uploadAddress": "$https/analytics/batch" } }
JSON
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$exe" --headless --data-dir "$fill" --autoplay --level 1 \
    --seed "$seed" --frames $((30000 + seed * 1000)) > /dev/null 2>> "$service_dir/fill.log" || true
  for _ in $(seq 1 30); do
    size=$(stat -c %s "$fill/analytics.jsonl" 2>/dev/null || echo 0)
    sent=$(grep -o '"offset": *[0-9]*' "$fill/analytics_upload.json" 2>/dev/null | grep -o '[0-9]*$' || echo 0)
    [ "$sent" -ge "$size" ] && break
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$exe" --headless --data-dir "$fill" --frames 900 \
      > /dev/null 2>> "$service_dir/fill.log" || true
  done
done
echo "play: the console is at $console"
echo "play:   operator: maker   one-time password: $password"
echo "play:   (the bot played three installs into it; the password ends with this session)"

play "${args[@]}"
if [ "${BV_SERVICE_LINGER:-1}" != 0 ] && [ -t 0 ]; then
  echo "play: the game has ended; the service and its console keep serving until Ctrl-C"
  wait "$service_pid" || true
fi
