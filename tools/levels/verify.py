#!/usr/bin/python3
"""Plays every level with the autoplay bot from a fresh start and writes the
table of results (docs/levels.csv) and the difficulty curve (docs/difficulty.png).

    /usr/bin/python3 tools/levels/verify.py                 # all levels, 4 at a time
    /usr/bin/python3 tools/levels/verify.py --levels 1,8,150 --no-csv --no-png

Each level runs in its own game process with an empty data folder, so nothing
carries over from one level to the next (no skills bought, no balls earned).
The exit status is 1 when the bot failed to win any level played: such a
level must not ship. The picture needs python3-matplotlib; without it the
table is still written and the picture is skipped with a note.
"""

import argparse
import concurrent.futures
import csv
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True

COLUMNS = ["level", "won", "turns", "balls_left", "continues", "skills",
           "frames", "closest_rows"]


def level_count(levels_dir):
    n = 0
    while os.path.exists(os.path.join(levels_dir, "mapdata%d" % (n + 1))):
        n += 1
    return n


def parse_levels(text, last):
    out = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        if "-" in part:
            a, b = part.split("-", 1)
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    bad = [n for n in out if n < 1 or n > last]
    if bad:
        raise SystemExit("verify: no such level: %s (1-%d ship)" % (bad, last))
    return out


def play(exe, levels_dir, level, seed, timeout):
    with tempfile.TemporaryDirectory(prefix="bv-verify-") as data:
        cmd = [exe, "--headless", "--autoplay", "--level", str(level),
               "--seed", str(seed), "--dump-state", "--data-dir", data,
               "--levels", levels_dir]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        try:
            run = subprocess.run(cmd, capture_output=True, text=True,
                                 timeout=timeout, env=env)
        except subprocess.TimeoutExpired:
            return {"level": level, "won": 0, "error": "timed out"}
    try:
        state = json.loads(run.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return {"level": level, "won": 0,
                "error": "exit %d, no state: %s" % (run.returncode, run.stderr.strip()[-300:])}
    bot = state.get("autoplay", {})
    return {
        "level": level,
        "won": 1 if state.get("outcome") == "won" else 0,
        "turns": bot.get("volleysFired", 0),
        "balls_left": state.get("controller", {}).get("totalBall", 0),
        "continues": bot.get("continuesTaken", 0),
        "skills": bot.get("skillsUsed", 0),
        "frames": state.get("frame", 0),
        "closest_rows": bot.get("closestRows", -1),
    }


def write_csv(path, rows):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", newline="", encoding="ascii") as f:
        w = csv.DictWriter(f, fieldnames=COLUMNS, extrasaction="ignore",
                           lineterminator="\n")
        w.writeheader()
        for r in rows:
            w.writerow(r)


def draw(path, rows):
    """Turns to win above; balls owned at the end (bars) and the closest call
    (line: fewest rows seen between the lowest brick and the losing line)
    below."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("verify: python3-matplotlib is missing; %s not drawn" % path)
        return False
    levels = [r["level"] for r in rows]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(12, 7), sharex=True)
    top.bar(levels, [r["turns"] for r in rows], width=0.8, color="#3b7dd8")
    top.set_ylabel("turns to win")
    top.set_title("Brick Volley: the bot's game on every level, from a fresh start")
    bottom.bar(levels, [r["balls_left"] for r in rows], width=0.8, color="#e08a1e")
    bottom.set_ylabel("spare balls (owned at the end)")
    bottom.set_xlabel("level")
    rows_axis = bottom.twinx()
    rows_axis.plot(levels, [max(r["closest_rows"], 0) for r in rows], color="#333",
                   linewidth=0.8)
    rows_axis.set_ylabel("closest call: rows left to the line")
    rows_axis.set_ylim(0, 10)
    for ax in (top, bottom):
        ax.grid(axis="y", alpha=0.3)
        for x in range(10, max(levels) + 1, 10):
            ax.axvline(x + 0.5, color="#ccc", linewidth=0.5)
    fig.tight_layout()
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    fig.savefig(path, dpi=90)
    plt.close(fig)
    return True


def redraw(csv_path, png_path):
    with open(csv_path, newline="", encoding="ascii") as f:
        rows = [{k: int(v) for k, v in r.items()} for r in csv.DictReader(f)]
    return draw(png_path, rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "brickvolley"))
    ap.add_argument("--levels-dir", default=os.path.join(ROOT, "assets", "levels"))
    ap.add_argument("--levels", help="levels to play, e.g. 1-20,150 (default: all)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4, help="game processes at a time")
    ap.add_argument("--timeout", type=int, default=600, help="seconds per level")
    ap.add_argument("--csv", default=os.path.join(ROOT, "docs", "levels.csv"))
    ap.add_argument("--png", default=os.path.join(ROOT, "docs", "difficulty.png"))
    ap.add_argument("--no-csv", action="store_true")
    ap.add_argument("--no-png", action="store_true")
    ap.add_argument("--compare", metavar="CSV",
                    help="fail unless every level played matches its row in this table")
    ap.add_argument("--draw-only", action="store_true",
                    help="redraw the picture from the table without playing")
    args = ap.parse_args()
    if args.draw_only:
        return 0 if redraw(args.csv, args.png) else 1

    last = level_count(args.levels_dir)
    if last == 0:
        raise SystemExit("verify: no levels in %s" % args.levels_dir)
    levels = parse_levels(args.levels, last) if args.levels else list(range(1, last + 1))
    if not os.access(args.exe, os.X_OK):
        raise SystemExit("verify: no game at %s (build first)" % args.exe)

    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(play, args.exe, args.levels_dir, n, args.seed, args.timeout)
                   for n in levels]
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            rows.append(r)
            mark = "won " if r["won"] else "LOST"
            print("level %3d %s %s" % (r["level"], mark,
                  r.get("error") or "turns %(turns)d, balls %(balls_left)d, continues "
                  "%(continues)d, skills %(skills)d" % r), flush=True)
    rows.sort(key=lambda r: r["level"])
    for r in rows:
        for c in COLUMNS:
            r.setdefault(c, 0)

    if not args.no_csv:
        write_csv(args.csv, rows)
        print("verify: wrote %s" % args.csv)
    if not args.no_png:
        if draw(args.png, rows):
            print("verify: wrote %s" % args.png)
    status = 0
    if args.compare:
        with open(args.compare, newline="", encoding="ascii") as f:
            shipped = {int(r["level"]): r for r in csv.DictReader(f)}
        for r in rows:
            want = shipped.get(r["level"])
            got = {c: str(r[c]) for c in COLUMNS}
            if want != got:
                print("verify: level %d differs from %s:\n  table %s\n  now   %s"
                      % (r["level"], args.compare, want, got))
                status = 1
    lost = [r["level"] for r in rows if not r["won"]]
    won = len(rows) - len(lost)
    print("verify: %d of %d levels won" % (won, len(rows)))
    if lost:
        print("verify: not won: %s" % ",".join(str(n) for n in lost))
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
