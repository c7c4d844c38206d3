#!/usr/bin/env bash
# Plays a 1,000-ball volley in a real window under Xvfb on SDL's software
# renderer and reports each frame's work time (update + physics + draw +
# present, from --frame-times) over the frames of the volley: p50, p99, max.
# Usage: scripts/window_bench.sh [seconds]   (default 70; the volley lasts about a minute)
# Needs build/brickvolley (scripts/setup.sh) and xvfb-run. BV_EXE picks another
# build, BV_VOLLEY another volley size, BV_KEEP=1 keeps the frame-times file.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-70}
exe=${BV_EXE:-build/brickvolley}  # BV_EXE: another build to measure
[ -x "$exe" ] || { echo "window_bench: build first (scripts/setup.sh)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "window_bench: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
if [ "${BV_KEEP:-0}" = 1 ]; then echo "window_bench: keeping $work"; else trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/levels" "$work/data"
# Six full rows of bricks that never break with an open lane in the middle
# and three empty rows above: the volley goes up the lane and rattles there.
/usr/bin/python3 - "$work/levels" "${BV_VOLLEY:-1000}" <<'PY'
import sys, os
d, volley = sys.argv[1], int(sys.argv[2])
codes, numbers = [], []
for row in range(8, -1, -1):
    for slot in range(8, -1, -1):
        brick = row <= 5 and slot != 4
        codes.append("1" if brick else "0")
        numbers.append("1000000" if brick else "0")
open(os.path.join(d, "mapdata1"), "w").write(",".join(codes) + "." + ",".join(numbers))
open(os.path.join(d, "ball_starting"), "w").write(str(volley))
PY
# Fire up the lane once the play screen has settled.
cat > "$work/fire.jsonl" <<'JS'
{"frame":60,"pointer":"down","x":0.35,"y":3.0}
{"frame":61,"pointer":"drag","x":0.35,"y":3.0}
{"frame":62,"pointer":"up","x":0.35,"y":3.0}
JS

# SDL turns the SIGTERM of `timeout` into a quit, so the file is complete.
# The timeout sits inside xvfb-run so that it signals the game itself: a
# signal to xvfb-run would take the X server away and leave the game running.
# Vsync off: with it, SDL's software renderer waits out the display's refresh
# inside present, and that wait would be counted as the frame's work.
SDL_RENDER_DRIVER=software SDL_RENDER_VSYNC=0 SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  timeout -s TERM -k 10 "$seconds" "$exe" --data-dir "$work/data" --levels "$work/levels" --level 1 --seed 7 \
  --input "$work/fire.jsonl" --frame-times "$work/times.txt" >"$work/log.txt" 2>&1 || true

/usr/bin/python3 - "$work/times.txt" <<'PY'
import sys
rows = []
for line in open(sys.argv[1]):
    if line.startswith("frame"):
        continue
    f = line.split()
    if len(f) >= 7:  # builds before physics_steps wrote seven columns
        steps = int(f[7]) if len(f) >= 8 else -1
        rows.append((int(f[0]), float(f[5]), int(f[6]), float(f[3]) + float(f[4]), float(f[4]), steps))
volley = [r for r in rows if r[2] > 0]
if not volley:
    print("window_bench: no frame with balls in flight was recorded", file=sys.stderr)
    sys.exit(1)
def q(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p * (len(v) - 1))))]
total = [r[1] for r in volley]
draw = [r[3] for r in volley]
print(f"frames recorded {len(rows)}, during the volley {len(volley)}; most balls in flight {max(r[2] for r in volley)}")
print(f"frame work ms during the volley: p50 {q(total, 0.5):.2f}  p99 {q(total, 0.99):.2f}  max {max(total):.2f}")
print(f"of which draw + present ms:      p50 {q(draw, 0.5):.2f}  p99 {q(draw, 0.99):.2f}  max {max(draw):.2f}")
# Present is the X server taking the frame (SDL waits for it): on a loaded
# machine it is most of the time, so show the game's own work without it.
work = [r[1] - r[4] for r in volley]
present = [r[4] for r in volley]
print(f"present alone ms:                p50 {q(present, 0.5):.2f}  p99 {q(present, 0.99):.2f}  max {max(present):.2f}")
print(f"update + physics + draw ms:      p50 {q(work, 0.5):.2f}  p99 {q(work, 0.99):.2f}  max {max(work):.2f}")
# Without vsync most frames run no physics step; the frames that do are the
# ones a 60 Hz display would show every time, so they are shown apart.
stepped = [r[1] for r in volley if r[5] > 0]
if stepped:
    print(f"frames with a physics step ({len(stepped)}):  p50 {q(stepped, 0.5):.2f}  p99 {q(stepped, 0.99):.2f}  max {max(stepped):.2f}")
print(f"FIGURE window_p99_ms {q(total, 0.99):.3f}")
PY

# The open lane lets balls out as fast as the launcher sends them in, so the
# game's volley peaks at about 570 in the air. For 1,000 really in flight,
# the drawn-frame benchmark (the closed pocket of bench/VolleyScene.h, one
# fixed step a frame) runs in the same kind of X window.
bench=$(dirname "$exe")/render_frame_bench
if [ -x "$bench" ]; then
  SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_RENDER_VSYNC=0 SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 1280x1024x24" timeout -s TERM -k 10 300 "$bench" 300 >"$work/bench.txt" 2>&1 || true
  echo "1,000 balls in flight, $bench in an X window:"
  grep -E "balls in flight|draw \+ present|whole frame" "$work/bench.txt" || echo "  (no result: see $work/bench.txt)"
fi
