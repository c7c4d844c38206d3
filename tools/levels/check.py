#!/usr/bin/python3
"""Validates the shipped level files and prints a per-level summary.

    /usr/bin/python3 tools/levels/check.py [--dir DIR] [--show N ...] [--no-regen]

Exit status 0 when every file passes.  Besides the text syntax the game reads,
it enforces the house rules for shipped content: no skipped elements, one
board row per line, numbers 0 for empty cells and pickups, at least two
brick-free rows at the bottom, every brick and pickup kind used somewhere, and
files identical to what generate.py produces now.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True   # keep the source tree free of caches

from levelfmt import (COLS, KNOWN_CODES, BRICKS, PICKUPS, DOUBLED, PLUS_BALL,  # noqa: E402
                      NAMES, parse_level_text, grid_from_lists)

LEVEL_COUNT = 200
# Every kind of brick and pickup is first met in one of the early levels.
FIRST_SEEN_BY = 20
MIN_FREE_BOTTOM_ROWS = 2
DEFAULT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "levels"))

SHOW = {0: ".", 1: "", 2: "d", 3: "bl", 4: "br", 5: "tr", 6: "tl", 7: "h",
        8: "v", 9: "x", 10: "a", 18: "-", 19: "|", 20: "*", 21: "+", 24: "@"}


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.decode("ascii")      # raises on anything non-ASCII


def check_level(level, text, errors):
    def err(msg):
        errors.append("mapdata%d: %s" % (level, msg))

    if text.count(".") != 1:
        err("needs exactly one full stop, found %d" % text.count("."))
    if text.endswith("\n") or text.endswith("\r"):
        err("must end right after the last number")
    keys, values, skipped = parse_level_text(text)
    if skipped:
        err("%d element(s) are not integers" % skipped)
    if len(keys) != len(values):
        err("code list has %d cells, number list %d" % (len(keys), len(values)))
        return None
    if not keys or len(keys) % COLS:
        err("cell count %d is not a whole number of rows" % len(keys))
        return None
    for piece_no, piece in enumerate(text.split(".")[:2]):
        for line in piece.strip().split("\n"):
            if len([p for p in line.split(",") if p.strip()]) != COLS:
                err("list %d has a line without %d elements: %r" % (piece_no, COLS, line))
                break
    for i, (k, v) in enumerate(zip(keys, values)):
        where = "cell %d (row %d, slot %d)" % (i, i // COLS, i % COLS)
        if k not in KNOWN_CODES:
            err("%s: unknown code %d" % (where, k))
        elif k in BRICKS and v < 1:
            err("%s: brick with number %d" % (where, v))
        elif k not in BRICKS and v != 0:
            err("%s: number %d on a non-brick cell" % (where, v))
    if not any(k in BRICKS for k in keys):
        err("no bricks: the level would be won at once")
    else:
        lowest = min(i // COLS for i, k in enumerate(keys) if k in BRICKS)
        if lowest < MIN_FREE_BOTTOM_ROWS:
            err("bricks in row %d: keep %d brick-free rows at the bottom"
                % (lowest, MIN_FREE_BOTTOM_ROWS))
    return keys, values


def check_balls(text, errors):
    if text.endswith("\n"):
        errors.append("ball_starting: line feed after the last line")
    counts = []
    for n, line in enumerate(text.split("\n"), 1):
        s = line.strip(" \t\r")
        if not s.isdigit():
            errors.append("ball_starting: line %d is not an integer: %r" % (n, line))
            continue
        if int(s) < 1:
            errors.append("ball_starting: line %d starts with no balls" % n)
        counts.append(int(s))
    if len(counts) != LEVEL_COUNT:
        errors.append("ball_starting: %d lines for %d levels" % (len(counts), LEVEL_COUNT))
    return counts


def summarise(level, keys, values, balls):
    rows = len(keys) // COLS
    shown = [v * 2 if k == DOUBLED else v for k, v in zip(keys, values)]
    bricks = [i for i, k in enumerate(keys) if k in BRICKS]
    plus = sum(1 for k in keys if k == PLUS_BALL)
    kinds = sorted(set(k for k in keys if k))
    hp = sum(shown[i] for i in bricks)
    top = max(shown[i] for i in bricks)
    low = min(i // COLS for i in bricks)
    front = max(shown[i] for i in bricks if i // COLS == low)
    return {
        "level": level, "rows": rows, "bricks": len(bricks),
        "pickups": sum(1 for k in keys if k in PICKUPS), "plus": plus,
        "max": top, "balls": balls, "ratio": top / balls, "hp": hp,
        "hp_per_ball": hp / balls, "free": low, "kinds": kinds,
        "front": front / balls,
    }


def show_level(level, keys, values):
    print("level %d (top row first):" % level)
    for row in grid_from_lists(keys, values):
        print("  " + " ".join(("%s%s" % (SHOW.get(k, "?"), v if k in BRICKS else "")).rjust(5)
                              for k, v in row))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dir", default=DEFAULT_DIR)
    ap.add_argument("--show", type=int, nargs="*", default=[], help="draw these levels")
    ap.add_argument("--no-regen", action="store_true",
                    help="skip the comparison with generate.py's output")
    args = ap.parse_args()

    errors = []
    texts = {}
    for name in sorted(os.listdir(args.dir)):
        path = os.path.join(args.dir, name)
        try:
            texts[name] = read(path)
        except (UnicodeDecodeError, OSError) as e:
            errors.append("%s: unreadable: %s" % (name, e))
    expected = ["mapdata%d" % n for n in range(1, LEVEL_COUNT + 1)] + ["ball_starting"]
    for name in expected:
        if name not in texts:
            errors.append("%s: missing" % name)
    for name in sorted(set(texts) - set(expected)):
        errors.append("%s: not a shipped level file" % name)

    balls = check_balls(texts.get("ball_starting", ""), errors)
    rows = []
    used_all, used_gen = set(), set()
    for n in range(1, LEVEL_COUNT + 1):
        text = texts.get("mapdata%d" % n)
        if text is None:
            continue
        parsed = check_level(n, text, errors)
        if parsed is None:
            continue
        keys, values = parsed
        if n in args.show:
            show_level(n, keys, values)
        if any(k in BRICKS for k in keys) and n <= len(balls):
            s = summarise(n, keys, values, balls[n - 1])
            rows.append(s)
            used_all.update(s["kinds"])
            if n > 10:
                used_gen.update(s["kinds"])

    for label, used in (("the whole set", used_all), ("levels 11-%d" % LEVEL_COUNT, used_gen)):
        missing = [NAMES[k] for k in BRICKS + PICKUPS if k not in used]
        if missing:
            errors.append("%s never uses: %s" % (label, ", ".join(missing)))
    first_seen = {}
    for s in rows:
        for k in s["kinds"]:
            first_seen.setdefault(k, s["level"])
    for k in BRICKS + PICKUPS:
        if first_seen.get(k, FIRST_SEEN_BY + 1) > FIRST_SEEN_BY:
            errors.append("%s is first met after level %d" % (NAMES[k], FIRST_SEEN_BY))
    tall = [s["level"] for s in rows if s["rows"] > 9]
    if len(tall) < 5:
        errors.append("only %d levels are taller than nine rows" % len(tall))

    if not args.no_regen:
        import generate
        files, _ = generate.build_all()
        for name, text in sorted(files.items()):
            if texts.get(name) != text:
                errors.append("%s: differs from generate.py output (rerun it)" % name)

    # free: brick-free rows at the bottom; front: largest number in the lowest
    # brick row per ball (below 1 breaks through in one volley); hp/b: hits
    # needed to clear the level per starting ball.
    print("%5s %4s %4s %6s %4s %4s %5s %5s %7s %5s %6s %4s  %s" % (
        "level", "rows", "free", "bricks", "pick", "plus", "balls", "max",
        "max/bal", "front", "hp", "hp/b", "kinds"))
    for s in rows:
        print("%5d %4d %4d %6d %4d %4d %5d %5d %7.2f %5.2f %6d %4.0f  %s" % (
            s["level"], s["rows"], s["free"], s["bricks"], s["pickups"], s["plus"],
            s["balls"], s["max"], s["ratio"], s["front"], s["hp"], s["hp_per_ball"],
            ",".join(str(k) for k in s["kinds"])))
    print("levels taller than nine rows: %d (%s)" % (len(tall), ", ".join(map(str, tall))))

    if errors:
        print("\n%d problem(s):" % len(errors))
        for e in errors:
            print("  " + e)
        return 1
    print("\nall %d files pass" % len(expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
