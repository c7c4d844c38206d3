"""Levels 1-10, drawn by hand.  Each one adds a single new idea.

Rows are drawn as they appear on screen, the top row first; the lowest drawn
row is the one nearest the launch line.  A level's lowest nine rows are on the
board when it starts; rows above them enter from the top one per turn.  A brick
in row r (counted from the bottom, 0 first) must break within r + 1 volleys,
so every level keeps its bottom rows free of bricks.

Tokens (see levelfmt): "." empty, "7" square, "d4" doubled square (shows 8),
"bl/br/tr/tl5" triangles named by their solid corner, "h/v/x/a5" bombs (row,
column, cross, area), "-" "|" "*" lasers (row, column, both), "+" extra ball,
"@" rotating deflector.
"""

from levelfmt import parse_drawing

# (starting balls, drawing)
LEVELS = {
    # 1: tutorial.  Three rows of ones and twos high up; wins in two or three
    # volleys and shows that gaps let balls bounce around behind a row.
    1: (10, """
        .   2   .   2   .   2   .   2   .
        1   1   1   1   1   1   1   1   1
        .   2   .   2   .   2   .   2   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 2: a fourth row and numbers up to five, in a checkerboard.
    2: (10, """
        3   .   3   .   5   .   3   .   3
        .   3   .   4   .   4   .   3   .
        2   .   3   .   3   .   3   .   2
        .   2   .   2   .   2   .   2   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 3: six rows, numbers up to eight; a cup that rewards shots through the
    # open middle.
    3: (11, """
        6   6   6   .   8   .   6   6   6
        5   .   .   .   .   .   .   .   5
        5   .   4   4   4   4   4   .   5
        4   .   .   .   .   .   .   .   4
        .   3   3   3   .   3   3   3   .
        .   .   2   .   .   .   2   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 4: the doubled square (d4 shows 8): tougher bricks that look the same.
    4: (12, """
        d4  5   5   5   d4  5   5   5   d4
        .   6   .   .   6   .   .   6   .
        5   .   d3  .   .   .   d3  .   5
        .   4   .   4   .   4   .   4   .
        3   .   d2  .   3   .   d2  .   3
        .   .   .   2   .   2   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 5: triangles.  A pyramid whose slopes are br (left) and bl (right),
    # over two funnels made of tr (left) and tl (right).
    5: (13, """
        .   .   .   br6 7   bl6 .   .   .
        .   .   br5 6   d3  6   bl5 .   .
        .   br5 5   5   5   5   5   bl5 .
        br4 4   4   .   .   .   4   4   bl4
        tr3 3   tl3 .   .   .   tr3 3   tl3
        .   tr2 tl2 .   2   .   tr2 tl2 .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 6: extra-ball pickups, placed where a plain shot can collect them.
    6: (14, """
        6   6   +   6   8   6   +   6   6
        .   5   5   .   +   .   5   5   .
        5   .   .   5   5   5   .   .   5
        +   4   .   .   +   .   .   4   +
        4   4   4   .   .   .   4   4   4
        .   .   3   .   +   .   3   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 7: lasers.  Row lasers sit inside full rows, the column laser under the
    # roof, cross lasers in the lowest full row.
    7: (15, """
        7   7   7   7   8   7   7   7   7
        6   .   .   .   |   .   .   .   6
        6   6   6   -   .   -   6   6   6
        .   .   .   .   +   .   .   .   .
        5   5   *   5   5   5   *   5   5
        .   4   .   4   .   4   .   4   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 8: bombs.  Row bombs in a full row, column bombs under tall columns, an
    # area bomb in a pocket and cross bombs low down to start chains.
    8: (16, """
        8   8   8   8   8   8   8   8   8
        7   7   7   h5  7   h5  7   7   7
        .   .   .   .   +   .   .   .   .
        6   v4  6   .   a4  .   6   v4  6
        6   6   6   .   6   .   6   6   6
        .   .   x3  .   .   .   x3  .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 9: the rotating deflector throws balls up into the hollow behind the
    # front rows.
    9: (17, """
        9   9   9   10  10  10  9   9   9
        8   .   .   .   @   .   .   .   8
        8   .   d4  8   8   8   d4  .   8
        7   @   .   .   +   .   .   @   7
        .   6   6   x4  .   x4  6   6   .
        .   .   .   5   .   5   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
    # 10: twelve rows; the top three enter one per turn.  Everything so far,
    # mixed.
    10: (18, """
        15  15  15  a8  16  a8  15  15  15
        .   14  .   14  +   14  .   14  .
        12  .   br11 12 *   12  bl11 .  12
        11  11  11  11  h8  11  11  11  11
        .   .   |   .   .   .   |   .   .
        10  d5  .   .   10  .   .   d5  10
        tr8 8   8   .   @   .   8   8   tl8
        .   7   .   v5  .   v5  .   7   .
        .   .   5   .   +   .   5   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
        .   .   .   .   .   .   .   .   .
    """),
}


def levels():
    """{level: (starting balls, grid)} for the hand-made levels."""
    return {n: (balls, parse_drawing(text))
            for n, (balls, text) in sorted(LEVELS.items())}
