"""Level text format shared by the generator and the checker.

A level is held as a grid: a list of rows, the level's top row first, each row
nine (code, number) cells in on-screen order, left to right.  In the text the
cells run from the highest cell index down to cell 0, which is exactly this
order, so writing is a plain walk over the grid.
"""

COLS = 9

EMPTY = 0
SQUARE = 1
DOUBLED = 2          # square whose number is doubled when placed
TRI_BL = 3           # triangle, solid corner bottom-left
TRI_BR = 4           # triangle, solid corner bottom-right
TRI_TR = 5           # triangle, solid corner top-right
TRI_TL = 6           # triangle, solid corner top-left
BOMB_ROW = 7
BOMB_COL = 8
BOMB_CROSS = 9
BOMB_AREA = 10
LASER_H = 18
LASER_V = 19
LASER_X = 20
PLUS_BALL = 21
DEFLECTOR = 24

BRICKS = tuple(range(1, 11))
PICKUPS = (LASER_H, LASER_V, LASER_X, PLUS_BALL, DEFLECTOR)
KNOWN_CODES = (EMPTY,) + BRICKS + PICKUPS

NAMES = {
    SQUARE: "square", DOUBLED: "doubled", TRI_BL: "tri-bl", TRI_BR: "tri-br",
    TRI_TR: "tri-tr", TRI_TL: "tri-tl", BOMB_ROW: "bomb-row",
    BOMB_COL: "bomb-col", BOMB_CROSS: "bomb-cross", BOMB_AREA: "bomb-area",
    LASER_H: "laser-h", LASER_V: "laser-v", LASER_X: "laser-x",
    PLUS_BALL: "plus-ball", DEFLECTOR: "deflector",
}

# Hand-drawn grids use short tokens so a row reads like the screen:
#   .  empty          7   square with 7 hits       d4  doubled (shows 8)
#   bl5 br5 tr5 tl5   triangles by solid corner
#   h5 v5 x5 a5       bombs: row, column, cross, area
#   -  |  *           lasers: horizontal, vertical, cross
#   +  extra ball     @   rotating deflector
_PREFIX = {"d": DOUBLED, "bl": TRI_BL, "br": TRI_BR, "tr": TRI_TR,
           "tl": TRI_TL, "h": BOMB_ROW, "v": BOMB_COL, "x": BOMB_CROSS,
           "a": BOMB_AREA}
_SINGLE = {".": EMPTY, "-": LASER_H, "|": LASER_V, "*": LASER_X,
           "+": PLUS_BALL, "@": DEFLECTOR}


def parse_token(tok):
    if tok in _SINGLE:
        return (_SINGLE[tok], 0)
    if tok.isdigit():
        return (SQUARE, int(tok))
    for n in (2, 1):
        head, tail = tok[:n], tok[n:]
        if head in _PREFIX and tail.isdigit():
            return (_PREFIX[head], int(tail))
    raise ValueError("unknown cell token %r" % tok)


def parse_drawing(text):
    """Turn a drawn block (one row per line, top row first) into a grid."""
    grid = []
    for line in text.strip("\n").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        row = [parse_token(t) for t in line.split()]
        if len(row) != COLS:
            raise ValueError("row needs %d cells: %r" % (COLS, line))
        grid.append(row)
    return grid


def level_text(grid):
    """The shipped text: code rows, a full stop line, number rows.

    Every element is followed by a comma except the last of each list, and the
    file ends right after the last number (no line feed), so that no parser
    depends on trimming trailing white space.
    """
    def block(pick):
        lines = [",".join(str(pick(c)) for c in row) for row in grid]
        return ",\n".join(lines)
    return block(lambda c: c[0]) + "\n.\n" + block(lambda c: c[1])


def balls_text(counts):
    return "\n".join(str(n) for n in counts)


def _int_or_none(piece):
    s = piece.strip(" \t\r\n")
    body = s[1:] if s[:1] in "+-" else s
    if not body.isdigit() or not body.isascii():
        return None
    return int(s)


def parse_level_text(text):
    """Parse like the game does; returns (keys, values, skipped) by cell index."""
    pieces = text.split(".")
    out = []
    skipped = 0
    for piece in pieces[:2]:
        vals = []
        for p in reversed(piece.split(",")):
            v = _int_or_none(p)
            if v is None:
                skipped += 1
            else:
                vals.append(v)
        out.append(vals)
    while len(out) < 2:
        out.append([])
    return out[0], out[1], skipped


def grid_from_lists(keys, values):
    """Rebuild the top-first, left-to-right grid from cell-indexed lists."""
    rows = len(keys) // COLS
    grid = []
    for r in range(rows - 1, -1, -1):
        grid.append([(keys[r * COLS + k], values[r * COLS + k])
                     for k in range(COLS - 1, -1, -1)])
    return grid
