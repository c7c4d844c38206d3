#!/usr/bin/env bash
# Sets up, then plays: in a window where a display exists, otherwise a
# headless autoplay demo that prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/brickvolley "$@"
fi
echo "play: no display found; running a headless autoplay demo of level 1"
exec build/brickvolley --headless --autoplay --level 1 --seed 7 --dump-state "$@"
