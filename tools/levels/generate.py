#!/usr/bin/python3
"""Writes every shipped level file: levels 1-10 from handmade.py, levels
11-200 from the seeded generator below, and ball_starting.

    /usr/bin/python3 tools/levels/generate.py [--out DIR]

The random streams are seeded per level, so rerunning reproduces the files
byte for byte; check.py verifies that.
"""

import argparse
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True   # keep the source tree free of caches

import handmade  # noqa: E402
from levelfmt import (COLS, EMPTY, SQUARE, DOUBLED, TRI_BL, TRI_BR,  # noqa: E402
                      TRI_TR, TRI_TL, BOMB_ROW, BOMB_COL, BOMB_CROSS,
                      BOMB_AREA, LASER_H, LASER_V, LASER_X, PLUS_BALL,
                      DEFLECTOR, BRICKS, level_text, balls_text)

FIRST_GENERATED = 11
LAST_LEVEL = 200
# The first generated stretch (to level 60) rises quickly; after it the curve
# keeps climbing more slowly to the last level.
FIRST_STRETCH_END = 60
SEED = 0xB41C_2024
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "levels"))

MIRROR_CODE = {TRI_BL: TRI_BR, TRI_BR: TRI_BL, TRI_TR: TRI_TL, TRI_TL: TRI_TR}


# ---------------------------------------------------------------- curve ----

def progress(level):
    """0 at the first generated level, 1 at the end of the first stretch and
    beyond."""
    return min(1.0, (level - FIRST_GENERATED) / (FIRST_STRETCH_END - FIRST_GENERATED))


def late(level):
    """0 up to the end of the first stretch, 1 at the last level."""
    return max(0.0, (level - FIRST_STRETCH_END) / (LAST_LEVEL - FIRST_STRETCH_END))


def starting_balls(level):
    # Picks up where the hand-made levels stop (18 at level 10) and climbs
    # steadily, so numbers can grow with it; more gently after the first
    # stretch, so the numbers outpace the balls.
    if level > FIRST_STRETCH_END:
        return int(starting_balls(FIRST_STRETCH_END) + (level - FIRST_STRETCH_END) * 0.6 + 0.5)
    return int(19 + (level - FIRST_GENERATED) * 0.85 + 0.5)


def hardness(level):
    """Brick number as a multiple of the balls the player has."""
    # Playtests with the autoplay bot stalled on the steeper curve (1.0 to
    # 1.85); this one keeps a clear rise without walls.
    m = 0.75 + 0.55 * progress(level) + HARD_LATE * late(level)
    if level % 10 == 0:
        m += 0.1           # a tougher level closes every ten
    elif level % 10 == 1:
        m -= 0.1           # and a lighter one follows it
    return m


# How much harder than level 60 the last level is, as a multiple of the balls.
HARD_LATE = 0.3

# Levels that verify.py found leaning on the continue (the bot needed it on
# more than one seed in four), with the factor their numbers are eased by.
# Only the numbers change: the layout and every other level stay as they were.
EASED = {165: 0.85}


def level_height(level, rng):
    if level < 15:
        return 9
    if level % 10 != 0 and rng.random() < 0.2:
        return 9           # a compact level now and then keeps the mix varied
    h = 9 + (level - FIRST_GENERATED) * 0.2 + rng.choice((-2, -1, 0, 0, 1))
    if level % 10 == 0:
        h += 2
    # After the first stretch the tallest levels keep growing, a row at a time.
    tallest = 20 + int(8 * late(level))
    return max(9, min(tallest, int(h + 0.5)))


def empty_bottom_rows(level):
    # Turns of grace before the first brick row can reach the losing line.
    return 5 if level < 26 else 4


# ------------------------------------------------------------- patterns ----
# Each pattern returns a mask of h rows (top first) by 9 columns.

def _blank(h):
    return [[False] * COLS for _ in range(h)]


def _sym_cols(rng, count, allow_centre=True):
    """Columns chosen in mirrored pairs (plus maybe the centre)."""
    picks = set()
    pool = list(range(4))
    rng.shuffle(pool)
    for c in pool[:count]:
        picks.update((c, COLS - 1 - c))
    if allow_centre and rng.random() < 0.5:
        picks.add(4)
    return picks


def pat_walls(rng, h):
    m = _blank(h)
    phase = rng.randint(0, 1)
    for r in range(h):
        if (r + phase) % 2 == 0:
            gaps = _sym_cols(rng, rng.randint(1, 2), allow_centre=False)
            if rng.random() < 0.4:
                gaps = {4}
            for c in range(COLS):
                m[r][c] = c not in gaps
        elif rng.random() < 0.5:
            for c in (0, COLS - 1):
                m[r][c] = True
    return m


def pat_checker(rng, h):
    m = _blank(h)
    phase = rng.randint(0, 1)
    wide = rng.random() < 0.4
    for r in range(h):
        for c in range(COLS):
            if wide:
                m[r][c] = (r // 2 + min(c, COLS - 1 - c) // 2 + phase) % 2 == 0
            else:
                m[r][c] = (r + c + phase) % 2 == 0
    return m


def _pyramid_rows(h, step):
    rows = []
    for r in range(h):
        half = min(4, (r % step))
        rows.append([abs(c - 4) <= half for c in range(COLS)])
    return rows


def pat_pyramid(rng, h):
    m = _pyramid_rows(h, rng.choice((5, 5, 6)))
    if rng.random() < 0.35:
        # hollow: keep the outline, open the inside for pickups
        out = _blank(h)
        for r in range(h):
            for c in range(COLS):
                if m[r][c]:
                    edge = (c == 0 or c == COLS - 1 or not m[r][c - 1]
                            or not m[r][c + 1] or r == h - 1 or r % 5 == 4
                            or not (r + 1 < h and m[r + 1][c]))
                    out[r][c] = edge
        m = out
    return m


def pat_funnel(rng, h):
    return pat_pyramid(rng, h)[::-1]


def pat_diamond(rng, h):
    m = _blank(h)
    mid = (h - 1) / 2.0
    radius = rng.choice((4, 4.5, 5))
    hollow = rng.random() < 0.5
    for r in range(h):
        for c in range(COLS):
            d = abs(c - 4) + abs(r - mid) * 8.0 / max(h - 1, 1)
            m[r][c] = d <= radius and not (hollow and d <= radius - 2)
    return m


def pat_diagonal(rng, h):
    m = _blank(h)
    k = rng.choice((3, 4))
    width = rng.choice((1, 2)) if k == 4 else 1
    sign = rng.choice((1, -1))
    for r in range(h):
        for c in range(COLS):
            m[r][c] = (c + sign * r) % k < width
    return m


def pat_lattice(rng, h):
    m = _blank(h)
    phase = rng.randint(0, 3)
    for r in range(h):
        for c in range(COLS):
            m[r][c] = (c + r + phase) % 4 == 0 or (c - r - phase) % 4 == 0
    return m


def pat_pillars(rng, h):
    m = _blank(h)
    cols = rng.choice(({0, 2, 4, 6, 8}, {1, 4, 7}, {0, 1, 4, 7, 8}, {1, 3, 5, 7}))
    bar = rng.choice((3, 4))
    for r in range(h):
        for c in range(COLS):
            m[r][c] = c in cols or (r % bar == bar - 1 and c not in (3, 5))
    return m


def pat_zigzag(rng, h):
    m = _blank(h)
    left = rng.random() < 0.5
    for r in range(h):
        if r % 2 == 0:
            gap = 0 if left else COLS - 1
            left = not left
            for c in range(COLS):
                m[r][c] = abs(c - gap) > 1 - (r // 2) % 2
        elif rng.random() < 0.3:
            m[r][4] = True
    return m


def pat_frame(rng, h):
    m = _blank(h)
    inset = rng.choice((0, 1))
    for r in range(h):
        for c in range(inset, COLS - inset):
            m[r][c] = r in (0, h - 1) or c in (inset, COLS - 1 - inset)
    if h >= 6 and rng.random() < 0.6:
        # an inner box, so balls that get in keep rattling
        for r in range(2, h - 2):
            for c in range(inset + 2, COLS - inset - 2):
                m[r][c] = r in (2, h - 3) or c in (inset + 2, COLS - 3 - inset)
    return m


def pat_chevron(rng, h):
    m = _blank(h)
    step = rng.choice((2, 3))
    up = rng.random() < 0.5
    for r in range(h):
        for c in range(COLS):
            rr = r if up else h - 1 - r
            m[r][c] = (rr + abs(c - 4)) % step == 0
    return m


def pat_holes(rng, h):
    m = _blank(h)
    keep = rng.uniform(0.6, 0.75)
    for r in range(h):
        for c in range(5):
            v = rng.random() < keep
            m[r][c] = m[r][COLS - 1 - c] = v
    return m


def pat_towers(rng, h):
    m = _blank(h)
    groups = rng.choice((((0, 1), (3, 4, 5), (7, 8)), ((0,), (2, 3), (5, 6), (8,)),
                         ((1, 2), (4,), (6, 7))))
    cols = {c for g in groups for c in g}
    for r in range(h):
        for c in range(COLS):
            m[r][c] = c in cols and r % 3 != 2
    return m


def pat_scatter(rng, h):
    m = _blank(h)
    keep = rng.uniform(0.45, 0.6)
    for r in range(h):
        for c in range(COLS):
            m[r][c] = rng.random() < keep
    return m


PATTERNS = {
    "walls": pat_walls, "checker": pat_checker, "pyramid": pat_pyramid,
    "funnel": pat_funnel, "diamond": pat_diamond, "diagonal": pat_diagonal,
    "lattice": pat_lattice, "pillars": pat_pillars, "zigzag": pat_zigzag,
    "frame": pat_frame, "chevron": pat_chevron, "holes": pat_holes,
    "towers": pat_towers, "scatter": pat_scatter,
}
# Shapes that read best with sloped ends.
SLOPED = {"pyramid", "funnel", "diamond", "chevron", "lattice", "diagonal"}


def pattern_order():
    """Main pattern per generated level: shuffled rounds, so every shape
    returns regularly and none repeats back to back."""
    rng = random.Random(SEED)
    names = sorted(PATTERNS)
    order = []
    while len(order) < LAST_LEVEL - FIRST_GENERATED + 1:
        rnd = names[:]
        rng.shuffle(rnd)
        if order and rnd[0] == order[-1]:
            rnd.append(rnd.pop(0))
        order.extend(rnd)
    return order


# ----------------------------------------------------------- generation ----

class Level:
    """Working grid, indexed [row from bottom][column on screen, left=0]."""

    def __init__(self, height):
        self.h = height
        self.code = [[EMPTY] * COLS for _ in range(height)]
        self.num = [[0] * COLS for _ in range(height)]

    def is_brick(self, r, c):
        if c < 0 or c >= COLS:
            return True        # the side walls close a corner like a brick
        if r < 0 or r >= self.h:
            return False
        return self.code[r][c] in BRICKS

    def cells(self, codes):
        return [(r, c) for r in range(self.h) for c in range(COLS)
                if self.code[r][c] in codes]

    def symmetric(self):
        return all(self.code[r][c] == self.code[r][COLS - 1 - c]
                   for r in range(self.h) for c in range(COLS))

    def grid(self):
        return [[(self.code[r][c], self.num[r][c]) for c in range(COLS)]
                for r in range(self.h - 1, -1, -1)]


def _mirror(c):
    return COLS - 1 - c


def _set_pair(lv, r, c, code, sym):
    lv.code[r][c] = code
    if sym:
        lv.code[r][_mirror(c)] = MIRROR_CODE.get(code, code)


def lay_out(level, rng, main_pattern):
    h = level_height(level, rng)
    lv = Level(h)
    bottom = empty_bottom_rows(level)
    span = h - bottom
    # Split tall levels into sections with a breathing row between them.
    sections = []
    top = h
    names = [main_pattern] + [n for n in sorted(PATTERNS) if n != main_pattern]
    while top - bottom > 7:
        size = rng.randint(4, 6)
        sections.append((top - size, size))
        top -= size + 1
    sections.append((bottom, top - bottom))
    used = []
    for i, (base, size) in enumerate(sections):
        name = main_pattern if i == 0 else rng.choice(names[1:])
        used.append(name)
        mask = PATTERNS[name](rng, size)
        for i_row, row in enumerate(mask):
            r = base + size - 1 - i_row
            for c in range(COLS):
                if row[c]:
                    lv.code[r][c] = SQUARE
    # Later levels get denser: sprinkle extra bricks into the gaps.
    fill = 0.2 * progress(level) + 0.1 * late(level)
    sym = lv.symmetric()
    for r in range(bottom, h):
        for c in range(5 if sym else COLS):
            if lv.code[r][c] == EMPTY and rng.random() < fill:
                _set_pair(lv, r, c, SQUARE, sym)
    return lv, bottom, sections, used, span


def add_triangles(lv, rng, chance):
    sym = lv.symmetric()
    for r in range(lv.h):
        for c in range(5 if sym else COLS):
            if lv.code[r][c] != SQUARE:
                continue
            up, down = lv.is_brick(r + 1, c), lv.is_brick(r - 1, c)
            left, right = lv.is_brick(r, c - 1), lv.is_brick(r, c + 1)
            corners = []
            if not up and not left and down and right:
                corners.append(TRI_BR)      # cut the open top-left corner
            if not up and not right and down and left:
                corners.append(TRI_BL)
            if not down and not left and up and right:
                corners.append(TRI_TR)
            if not down and not right and up and left:
                corners.append(TRI_TL)
            if len(corners) == 1 and rng.random() < chance:
                if sym and c == 4:
                    continue
                _set_pair(lv, r, c, corners[0], sym)


def _neighbours(lv, r, c):
    return sum(1 for dr in (-1, 0, 1) for dc in (-1, 0, 1)
               if (dr or dc) and 0 <= c + dc < COLS and lv.is_brick(r + dr, c + dc))


def add_bombs(lv, rng, count):
    sym = lv.symmetric()
    kinds = (BOMB_ROW, BOMB_ROW, BOMB_COL, BOMB_COL, BOMB_CROSS, BOMB_AREA, BOMB_AREA)
    placed = 0
    for _ in range(count * 6):
        if placed >= count:
            break
        cands = [(r, c) for (r, c) in lv.cells((SQUARE,))
                 if _neighbours(lv, r, c) >= 3 and (not sym or c <= 4)]
        if not cands:
            break
        r, c = rng.choice(cands)
        _set_pair(lv, r, c, rng.choice(kinds), sym)
        placed += 2 if sym and c != 4 else 1


def add_doubled(lv, rng, chance):
    sym = lv.symmetric()
    for r, c in lv.cells((SQUARE,)):
        if (not sym or c <= 4) and rng.random() < chance:
            _set_pair(lv, r, c, DOUBLED, sym)


def _pickup_spots(lv, bottom, sym):
    spots = [(r, c) for r in range(bottom, lv.h) for c in range(COLS)
             if lv.code[r][c] == EMPTY and (not sym or c <= 4)
             and _neighbours(lv, r, c) >= 2]
    if len(spots) < 4:
        spots += [(r, c) for (r, c) in lv.cells((SQUARE,))
                  if r >= bottom and (not sym or c <= 4)]
    return spots


def add_pickups(lv, rng, bottom, plus, lasers, deflectors):
    sym = lv.symmetric()
    wanted = {PLUS_BALL: plus, "laser": lasers, DEFLECTOR: deflectors}
    for group in (PLUS_BALL, "laser", DEFLECTOR):
        placed = 0
        while placed < wanted[group]:
            spots = _pickup_spots(lv, bottom, sym)
            if not spots:
                break
            r, c = rng.choice(spots)
            pair = sym and c != 4 and not (group == PLUS_BALL and rng.random() < 0.3)
            if pair and placed + 2 > wanted[group] + 1:
                pair = False    # a pair would overshoot the count by two
            _place_pickup(lv, rng, r, c, group, pair)
            placed += 2 if pair else 1


def _place_pickup(lv, rng, r, c, kind, pair):
    if kind == "laser":
        # A beam is worth most along a crowded row or column.
        row_bricks = sum(1 for k in range(COLS) if lv.is_brick(r, k))
        col_bricks = sum(1 for k in range(lv.h) if lv.is_brick(k, c))
        choices = [LASER_X]
        if row_bricks >= 5:
            choices += [LASER_H, LASER_H]
        if col_bricks >= 4:
            choices += [LASER_V, LASER_V]
        kind = rng.choice(choices)
    _set_pair(lv, r, c, kind, pair)


def _front_rows(lv, sections):
    """Lowest brick row of each section: balls meet it from below, one hit
    each, so it must be breakable in a volley or two to let balls through."""
    fronts = []
    for base, size in sections:
        rows = [r for r in range(base, base + size)
                if any(lv.is_brick(r, c) for c in range(COLS))]
        if rows:
            fronts.append(rows[0])
    return fronts


def add_numbers(level, lv, rng, sections):
    balls = starting_balls(level)
    hard = hardness(level)
    t = progress(level)
    sym = lv.symmetric()
    style = rng.choice(("cell", "band", "centre"))
    fronts = _front_rows(lv, sections)
    lowest = min(fronts) if fronts else 0
    band = {r: rng.uniform(0.85, 1.15) for r in range(lv.h)}
    for r in range(lv.h):
        # Extra balls below this row are usually collected before it arrives.
        have = balls + sum(1 for rr in range(r) for c in range(COLS)
                           if lv.code[rr][c] == PLUS_BALL)
        if r == lowest:
            factor = 0.5 + 0.3 * t
        elif r in fronts:
            factor = 0.8 + 0.5 * t
        elif r - 1 == lowest:
            factor = min(hard, 0.75 + 0.45 * t)
        else:
            factor = hard
        if r > 8:
            factor *= 1 + 0.015 * (r - 8)   # rows that enter later
        for c in range(5 if sym else COLS):
            code = lv.code[r][c]
            if code not in BRICKS:
                continue
            if style == "band":
                jitter = band[r] * rng.uniform(0.95, 1.05)
            elif style == "centre":
                jitter = (1.2 - 0.1 * abs(c - 4)) * rng.uniform(0.9, 1.1)
            else:
                jitter = rng.uniform(0.8, 1.2)
            n = have * factor * jitter * EASED.get(level, 1.0)
            if BOMB_ROW <= code <= BOMB_AREA:
                n *= 0.6            # bombs are help: keep them breakable
            elif code in (TRI_BL, TRI_BR, TRI_TR, TRI_TL):
                n *= 0.9
            # The lowest row must fall to one volley aimed at it.
            limit = int(0.9 * have) if r == lowest else 3 * have
            if code == DOUBLED:
                n *= 0.65           # shown doubled, so a little tougher
                limit //= 2
            n = max(1, min(int(n + 0.5), limit))
            lv.num[r][c] = n
            if sym:
                lv.num[r][_mirror(c)] = n


def generate(level, main_pattern):
    rng = random.Random(SEED * 1000 + level)
    t = progress(level)
    lv, bottom, sections, used, span = lay_out(level, rng, main_pattern)
    add_triangles(lv, rng, 0.85 if main_pattern in SLOPED else 0.35)
    add_bombs(lv, rng, int(1 + 3 * t + rng.random() * 2))
    add_doubled(lv, rng, 0.05 + 0.12 * t + 0.05 * late(level))
    add_pickups(lv, rng, bottom,
                plus=2 + int(3 * t + rng.random()) + (len(sections) - 1) + int(2 * late(level)),
                lasers=rng.choice((0, 1, 1, 2)) + (1 if t > 0.5 else 0),
                deflectors=1 if rng.random() < 0.3 + 0.4 * t else 0)
    add_numbers(level, lv, rng, sections)
    return lv.grid(), used


# --------------------------------------------------------------- output ----

def build_all():
    """{file name: text} for every shipped file, plus per-level notes."""
    files = {}
    notes = {}
    balls = []
    for level, (n_balls, grid) in handmade.levels().items():
        files["mapdata%d" % level] = level_text(grid)
        balls.append(n_balls)
        notes[level] = "hand-made"
    if len(balls) != FIRST_GENERATED - 1:
        raise SystemExit("handmade.py must hold levels 1-%d" % (FIRST_GENERATED - 1))
    order = pattern_order()
    for level in range(FIRST_GENERATED, LAST_LEVEL + 1):
        grid, used = generate(level, order[level - FIRST_GENERATED])
        files["mapdata%d" % level] = level_text(grid)
        balls.append(starting_balls(level))
        notes[level] = "+".join(used)
    files["ball_starting"] = balls_text(balls)
    return files, notes


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=DEFAULT_OUT, help="output folder")
    args = ap.parse_args()
    files, _ = build_all()
    os.makedirs(args.out, exist_ok=True)
    for name, text in sorted(files.items()):
        with open(os.path.join(args.out, name), "w", encoding="ascii", newline="") as f:
            f.write(text)
    print("wrote %d files to %s" % (len(files), args.out))


if __name__ == "__main__":
    main()
