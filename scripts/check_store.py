#!/usr/bin/env python3
"""Checks a player's store after a crash: the database is readable and intact,
and the saved game in progress is one save, not pieces of two.

    scripts/check_store.py DATA_DIR [--levels DIR] [--resumed DUMP.json --level N]
    scripts/check_store.py DATA_DIR --unlocked
    scripts/check_store.py DATA_DIR --progress [--not-below PROGRESS.json]

--resumed compares the state dump of a relaunch on level N with the store it
started from: where the resume rule holds, it must show exactly the saved game.
--unlocked prints the highest unlocked level (1 if none). --progress prints
what only ever grows (the highest unlocked level, the best stars per level,
the endless bests) as
JSON; with --not-below it reports any of it lower than in that earlier print.
Prints one line per problem. Exit status: 0 sound, 1 inconsistent saved game (or a resume that
differs), 2 unreadable store.
"""
import argparse
import json
import math
import pathlib
import re
import sqlite3
import sys

SAVE_KEYS = {"f": 0, "e": 0, "d": 0, "g": 0, "m": 1, "n": 1, "o": 0, "h": 2, "i": 2}  # key: stored type
ELEMENT = re.compile(r"[+-]?[0-9]+")


def elements(text):
    """The valid elements of a comma list, as the game's parser reads them."""
    out = []
    for piece in text.split(","):
        piece = piece.strip(" \t\r\n")
        if ELEMENT.fullmatch(piece):
            out.append(int(piece))
    return out


def read_store(data_dir):
    db = data_dir / "prefs.sqlite"
    if not db.exists():
        return None, []
    try:
        con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
        verdict = con.execute("PRAGMA integrity_check").fetchall()
        if verdict != [("ok",)]:
            return None, [f"integrity check: {verdict[:3]}"]
        rows = con.execute("SELECT key, type, value FROM prefs").fetchall()
        con.close()
    except sqlite3.Error as error:
        return None, [f"cannot read {db}: {error}"]
    return {key: (kind, value) for key, kind, value in rows}, []


def level_cells(levels_dir, level):
    path = levels_dir / f"mapdata{level}"
    if not path.is_file():
        return None
    return len(elements(path.read_text().split(".")[0]))


def check_save(store, levels_dir):
    problems = []
    present = [k for k in SAVE_KEYS if k in store]
    if not present:
        return problems
    missing = [k for k in SAVE_KEYS if k not in store]
    if missing:
        return [f"saved game incomplete: {','.join(present)} stored without {','.join(missing)}"]
    for key, kind in SAVE_KEYS.items():
        if store[key][0] != kind:
            problems.append(f'"{key}" stored with type {store[key][0]}, not {kind}')
    if problems:
        return problems
    value = {k: store[k][1] for k in SAVE_KEYS}
    if value["e"] != value["o"]:
        problems.append(f'saved level "e" = {value["e"]} but "o" = {value["o"]}')
    if value["e"] < 1:
        problems.append(f'saved level {value["e"]}')
    if "b" in store and value["e"] > store["b"][1]:
        problems.append(f'saved level {value["e"]} above the highest unlocked level {store["b"][1]}')
    if value["f"] < 1:
        problems.append(f'saved ball count {value["f"]}')
    if value["d"] < 0 or value["g"] < 0:
        problems.append(f'saved score {value["d"]} / maximum {value["g"]}')
    if not (math.isfinite(value["m"]) and math.isfinite(value["n"])):
        problems.append(f'saved launch point ({value["m"]}, {value["n"]})')
    codes, numbers = elements(value["h"]), elements(value["i"])
    if len(codes) != len(numbers):
        problems.append(f"saved board: {len(codes)} codes but {len(numbers)} numbers")
    cells = level_cells(levels_dir, value["e"])
    # The board holds the level from the bottom row of the grid up (or more
    # rows after a rise): whole rows of this level, whatever the advance.
    if cells is not None and codes and (cells - len(codes)) % 9 != 0:
        problems.append(f"saved board of {len(codes)} cells does not fit level {value['e']} ({cells} cells)")
    for key in ("j",):
        if key in store and store[key][1] not in (0, 1):
            problems.append(f'"{key}" = {store[key][1]}')
    return problems


def check_analytics(data_dir):
    """Every event line the game appended is whole: a kill must not leave half a
    line for the next run to write after."""
    path = data_dir / "analytics.jsonl"
    if not path.is_file():
        return []
    for number, line in enumerate(path.read_bytes().split(b"\n"), 1):
        if not line:
            continue
        try:
            json.loads(line)
        except ValueError:
            return [f"analytics.jsonl line {number} is not a whole JSON object"]
    return []


def check_resume(store, dump, level):
    """A relaunch on `level` that the resume rule sends to the saved game must
    show exactly that save."""
    stored = {k: v for k, (_, v) in store.items()}
    if not (stored.get("j", 0) != 0 and stored.get("b", 0) == level and stored.get("o", 0) >= level):
        return None
    c = dump.get("controller", {})
    want = {"levelPlaying": store["e"][1], "score": store["d"][1], "totalBall": store["f"][1]}
    problems = [f"resumed {k} = {c.get(k)}, saved {v}" for k, v in want.items() if c.get(k) != v]
    board = list(reversed(elements(store["h"][1])))
    if c.get("keysDim") != board:
        problems.append(f"resumed board of {len(c.get('keysDim') or [])} cells differs from the saved {len(board)}")
    return problems


ENDLESS_BESTS = ("endless_best_score", "endless_best_turn")


def progress(store):
    out = {"b": 0, "stars": {}, "endless": {}}
    for key, (kind, value) in store.items():
        if kind != 0:
            continue
        if key == "b":
            out["b"] = value
        elif key.isdigit():
            out["stars"][key] = value
        elif key in ENDLESS_BESTS:
            out["endless"][key] = value
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data_dir", type=pathlib.Path)
    parser.add_argument("--levels", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent / "assets" / "levels")
    parser.add_argument("--resumed", type=pathlib.Path)
    parser.add_argument("--level", type=int, default=0)
    parser.add_argument("--unlocked", action="store_true")
    parser.add_argument("--progress", action="store_true")
    parser.add_argument("--not-below", type=pathlib.Path)
    args = parser.parse_args()

    if args.progress:
        store, problems = read_store(args.data_dir)
        if problems:
            for p in problems:
                print(f"unreadable: {p}")
            return 2
        now = progress(store or {})
        if not args.not_below:
            print(json.dumps(now))
            return 0
        before = json.loads(args.not_below.read_text())
        lost = []
        if now["b"] < before["b"]:
            lost.append(f'highest unlocked level {before["b"]} became {now["b"]}')
        for level, stars in before["stars"].items():
            if now["stars"].get(level, 0) < stars:
                lost.append(f"best stars of level {level}: {stars} became {now['stars'].get(level, 0)}")
        for key, best in before.get("endless", {}).items():
            if now["endless"].get(key, 0) < best:
                lost.append(f"{key} {best} became {now['endless'].get(key, 0)}")
        for p in lost:
            print(f"lost progress: {p}")
        return 1 if lost else 0

    if args.unlocked:
        store, _ = read_store(args.data_dir)
        b = store.get("b", (0, 1)) if store else (0, 1)
        print(b[1] if b[0] == 0 and isinstance(b[1], int) and 1 <= b[1] <= 10000 else 1)
        return 0

    store, problems = read_store(args.data_dir)
    if store is None:
        for p in problems:
            print(f"unreadable: {p}")
        return 2 if problems else 0
    problems = check_save(store, args.levels) + check_analytics(args.data_dir)
    if not problems and args.resumed:
        try:
            dump = json.loads(args.resumed.read_text())
        except (OSError, ValueError) as error:
            dump = None
            problems.append(f"relaunch state dump unreadable: {error}")
        if dump is not None:
            resumed = check_resume(store, dump, args.level)
            if resumed is not None:
                problems += resumed
                if not resumed:
                    print(f"resumed: level {args.level} as saved")
    for p in problems:
        print(f"inconsistent: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
