#!/usr/bin/python3
"""Plays every level with the autoplay bot from a fresh start on four seeds and
writes the table of results (docs/levels.csv, a row per level and seed) and the
difficulty curve (docs/difficulty.png).

    /usr/bin/python3 tools/levels/verify.py                 # all levels, seeds 1-4, 4 at a time
    /usr/bin/python3 tools/levels/verify.py --levels 1,8,150 --seeds 1 --no-csv --no-png
    /usr/bin/python3 tools/levels/verify.py --levels 1,9 --seeds 1 --compare docs/levels.csv
    /usr/bin/python3 tools/levels/verify.py --now "2026-12-30 10:00:00" --compare docs/levels.csv --no-csv

Each game runs in its own process with an empty data folder, so nothing
carries over from one level to the next (no skills bought, no balls earned).
A seed replays the same game on any day (--now sets the game's clock), so the
table is reproduced exactly by the same build.
The exit status is 1 when the bot lost a game, when a level needed the
continue on more than one seed in four (it must be won without it on at
least three), or when --compare finds a row that differs: such a level must
not ship. The picture needs python3-matplotlib; without it the table is still
written and the picture is skipped with a note.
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

COLUMNS = ["level", "seed", "won", "turns", "continues", "skills",
           "brink_turns", "closest_rows", "balls", "frames"]
# A level passes when at most this share of its seeds needed the continue.
MAX_CONTINUED_PER_4 = 1


def level_count(levels_dir):
    n = 0
    while os.path.exists(os.path.join(levels_dir, "mapdata%d" % (n + 1))):
        n += 1
    return n


def parse_list(text):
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
    return out


def parse_levels(text, last):
    out = parse_list(text)
    bad = [n for n in out if n < 1 or n > last]
    if bad:
        raise SystemExit("verify: no such level: %s (1-%d ship)" % (bad, last))
    return out


def play(exe, levels_dir, level, seed, timeout, now):
    with tempfile.TemporaryDirectory(prefix="bv-verify-") as data:
        cmd = [exe, "--headless", "--autoplay", "--level", str(level),
               "--seed", str(seed), "--dump-state", "--data-dir", data,
               "--levels", levels_dir]
        if now:
            cmd += ["--now", now]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        try:
            run = subprocess.run(cmd, capture_output=True, text=True,
                                 timeout=timeout, env=env)
        except subprocess.TimeoutExpired:
            return {"level": level, "seed": seed, "won": 0, "error": "timed out"}
    try:
        state = json.loads(run.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return {"level": level, "seed": seed, "won": 0,
                "error": "exit %d, no state: %s" % (run.returncode, run.stderr.strip()[-300:])}
    bot = state.get("autoplay", {})
    return {
        "level": level,
        "seed": seed,
        "won": 1 if state.get("outcome") == "won" else 0,
        "turns": bot.get("volleysFired", 0),
        "continues": bot.get("continuesTaken", 0),
        "skills": bot.get("skillsUsed", 0),
        "brink_turns": bot.get("brinkTurns", 0),
        "closest_rows": bot.get("closestRows", -1),
        "balls": state.get("controller", {}).get("totalBall", 0),
        "frames": state.get("frame", 0),
    }


def by_level(rows):
    out = {}
    for r in rows:
        out.setdefault(r["level"], []).append(r)
    return out


def write_csv(path, rows):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", newline="", encoding="ascii") as f:
        w = csv.DictWriter(f, fieldnames=COLUMNS, extrasaction="ignore",
                           lineterminator="\n")
        w.writeheader()
        for r in rows:
            w.writerow(r)


def draw(path, rows):
    """Per level, over its seeds: turns to win above; below, the margin the
    bot had (bars: turns it spent with a brick one advance from the line;
    markers: continues and skills it needed) and the closest call (line: the
    fewest rows seen between the lowest brick and the losing line)."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("verify: python3-matplotlib is missing; %s not drawn" % path)
        return False
    groups = by_level(rows)
    levels = sorted(groups)

    def mean(level, column):
        g = groups[level]
        return sum(max(r[column], 0) for r in g) / float(len(g))

    def total(level, column):
        return sum(r[column] for r in groups[level])

    seeds = max(len(g) for g in groups.values())
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(12, 7.5), sharex=True)
    top.bar(levels, [mean(n, "turns") for n in levels], width=0.8, color="#3b7dd8")
    top.set_ylabel("turns to win (mean)")
    top.set_title("Brick Volley: the bot's games on every level, from a fresh start, %d seed%s each"
                  % (seeds, "" if seeds == 1 else "s"))
    bottom.bar(levels, [mean(n, "brink_turns") for n in levels], width=0.8, color="#e08a1e",
               label="turns at the brink (a brick one advance from the line), mean")
    skilled = [n for n in levels if total(n, "skills")]
    bottom.scatter(skilled, [mean(n, "skills") for n in skilled], s=10, color="#6a3d9a", zorder=3,
                   label="skills spent, mean")
    continued = [n for n in levels if total(n, "continues")]
    bottom.scatter(continued, [total(n, "continues") for n in continued], marker="x", s=28,
                   color="#c0392b", zorder=4, label="seeds that needed the continue")
    bottom.set_ylabel("margin: turns at the brink")
    bottom.set_xlabel("level")
    bottom.legend(loc="upper left", fontsize=8, frameon=False)
    rows_axis = bottom.twinx()
    rows_axis.plot(levels, [mean(n, "closest_rows") for n in levels], color="#333", linewidth=0.8)
    rows_axis.set_ylabel("closest call: rows left to the line (mean)")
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
    ap.add_argument("--seeds", default="1-4", help="seeds to play each level with (default: 1-4)")
    ap.add_argument("--now", help='the game clock at the start, "YYYY-MM-DD HH:MM:SS" (default: now)')
    ap.add_argument("--jobs", type=int, default=4, help="game processes at a time")
    ap.add_argument("--timeout", type=int, default=600, help="seconds per game")
    ap.add_argument("--csv", default=os.path.join(ROOT, "docs", "levels.csv"))
    ap.add_argument("--png", default=os.path.join(ROOT, "docs", "difficulty.png"))
    ap.add_argument("--no-csv", action="store_true")
    ap.add_argument("--no-png", action="store_true")
    ap.add_argument("--compare", metavar="CSV",
                    help="fail unless every game played matches its row in this table exactly")
    ap.add_argument("--draw-only", action="store_true",
                    help="redraw the picture from the table without playing")
    args = ap.parse_args()
    if args.draw_only:
        return 0 if redraw(args.csv, args.png) else 1

    last = level_count(args.levels_dir)
    if last == 0:
        raise SystemExit("verify: no levels in %s" % args.levels_dir)
    levels = parse_levels(args.levels, last) if args.levels else list(range(1, last + 1))
    seeds = parse_list(args.seeds)
    if not seeds:
        raise SystemExit("verify: no seeds in %r" % args.seeds)
    if not os.access(args.exe, os.X_OK):
        raise SystemExit("verify: no game at %s (build first)" % args.exe)
    shipped = None
    if args.compare:
        # Read first: --compare docs/levels.csv must not compare with itself rewritten.
        with open(args.compare, newline="", encoding="ascii") as f:
            shipped = {(int(r["level"]), int(r["seed"])): r for r in csv.DictReader(f)}

    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(play, args.exe, args.levels_dir, n, seed, args.timeout, args.now)
                   for n in levels for seed in seeds]
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            rows.append(r)
            mark = "won " if r["won"] else "LOST"
            print("level %3d seed %d %s %s" % (r["level"], r["seed"], mark,
                  r.get("error") or "turns %(turns)d, continues %(continues)d, skills "
                  "%(skills)d, at the brink %(brink_turns)d" % r), flush=True)
    rows.sort(key=lambda r: (r["level"], r["seed"]))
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
    if shipped is not None:
        differing = 0
        for r in rows:
            want = shipped.get((r["level"], r["seed"]))
            got = {c: str(r[c]) for c in COLUMNS}
            if want != got:
                differing += 1
                print("verify: level %d seed %d differs from %s:\n  table %s\n  now   %s"
                      % (r["level"], r["seed"], args.compare, want, got))
        print("verify: %d of %d games match %s exactly" % (len(rows) - differing, len(rows), args.compare))
        if differing:
            status = 1

    lost = [r for r in rows if not r["won"]]
    print("verify: %d of %d games won" % (len(rows) - len(lost), len(rows)))
    if lost:
        print("verify: lost: %s" % ", ".join("%d (seed %d)" % (r["level"], r["seed"]) for r in lost))
        status = 1
    groups = by_level(rows)
    summary = {}
    for n in sorted(groups):
        continued = sum(1 for r in groups[n] if r["continues"] > 0)
        summary[continued] = summary.get(continued, 0) + 1
    print("verify: continues per level: " + ", ".join(
        "%d level%s on %d of %d seeds" % (summary[k], "" if summary[k] == 1 else "s", k, len(seeds))
        for k in sorted(summary)))
    leaning = [n for n in sorted(groups)
               if sum(1 for r in groups[n] if r["continues"] > 0) * 4 > MAX_CONTINUED_PER_4 * len(groups[n])]
    if leaning:
        print("verify: needed the continue on more than %d seed(s) in 4: %s"
              % (MAX_CONTINUED_PER_4, ",".join(str(n) for n in leaning)))
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
