"""The nine "how to play" pages (1080 x 1500), drawn from the game's own sprites.

Each page teaches one rule with a picture, a title and one or two short lines.
"""
import math

from PIL import Image

from canvas import Canvas, font, inter, rgba, sub, union
import palette as P

W, H = 1080, 1500
SUB = "#c8d0ff"
CELL, GAP = 92, 6
PITCH = CELL + GAP
BX = (W - (9 * PITCH - GAP)) // 2        # left edge of a 9-column board


class Page:
    def __init__(self, sprites, title, lines):
        self.sp = sprites
        self.c = Canvas(W, H, ss=2)
        c = self.c
        c.fill(c.rrect(0, 0, W, H, 56), P.NAVY_RIM)
        c.fill(c.rrect(8, 8, W - 8, H - 8, 50), P.NAVY)
        c.fill(inter(c.rrect(8, 8, W - 8, H - 8, 50), c.vgrad(8, 300, 0.06, 0)), P.WHITE)
        t = c.text(title, W / 2, 110, 76)
        c.fill(c.text(title, W / 2, 116, 76), P.INK, 0.5)
        c.fill(t, P.WHITE)
        # 46 here and 42 for the lines at the foot: still readable in a
        # 720-high window, where a page shows at about 30 % of its size.
        self.paragraph(lines, 196, 46, SUB, width=1000)

    # ---- text ----
    def wrap(self, text, size, width):
        f = font(size, bold=False)
        words, out, line = text.split(), [], ""
        for w in words:
            trial = (line + " " + w).strip()
            if f.getlength(trial) <= width:
                line = trial
            else:
                out.append(line)
                line = w
        out.append(line)
        return out

    def paragraph(self, text, y, size, color, width=940, x=W / 2, anchor="mm", bold=False):
        for i, ln in enumerate(self.wrap(text, size, width)):
            self.c.fill(self.c.text(ln, x, y + i * size * 1.3, size, bold=bold, anchor=anchor), color)

    def label(self, text, x, y, size=34, color=P.WHITE, anchor="mm"):
        self.c.fill(self.c.text(text, x, y, size, anchor=anchor), color)

    # ---- board pieces ----
    def board(self, y0, rows, cols=9, x0=BX, danger=False):
        c = self.c
        w, h = cols * PITCH - GAP, rows * PITCH - GAP
        c.fill(c.rrect(x0 - 16, y0 - 16, x0 + w + 16, y0 + h + 16, 24), P.NAVY_RIM, 0.6)
        c.fill(c.rrect(x0 - 10, y0 - 10, x0 + w + 10, y0 + h + 10, 20), P.NAVY_DEEP)
        self.x0, self.y0, self.rows = x0, y0, rows
        return y0 + h

    def cell(self, col, row):
        return self.x0 + col * PITCH, self.y0 + row * PITCH

    def centre(self, col, row):
        x, y = self.cell(col, row)
        return x + CELL / 2, y + CELL / 2

    def sprite(self, name, x, y, size):
        im = self.sp[name]
        w = size
        h = int(round(size * im.height / im.width))
        self.c.paste(im.resize((int(w), h), resample=1), x - w / 2, y - h / 2)

    def brick(self, kind, col, row, number=None, size=None):
        x, y = self.centre(col, row)
        self.put_brick(kind, x, y, number, size or CELL + 4)

    def put_brick(self, kind, x, y, number=None, size=CELL + 4):
        name = kind if "/" in kind else f"bricks/{kind}"
        self.sprite(name, x, y, size)
        if number is not None:
            dy = -size * 0.03
            dx = 0
            if "triangle_" in name:
                corner = name.split("triangle_")[1]
                dx = -size / 6 if "left" in corner else size / 6
                dy = -size / 6 if "top" in corner else size / 6
            s = size * 0.36
            ink = P.NUMBER_ON_BOMB if "bomb_" in name else P.NUMBER_INK
            self.c.fill(self.c.text(str(number), x + dx, y + dy, s), ink)

    def ball(self, x, y, size=40):
        self.sprite("Skin/ball", x, y, size)

    def dots(self, p0, p1, step=30, r=7, alpha=1.0):
        c = self.c
        n = int(math.hypot(p1[0] - p0[0], p1[1] - p0[1]) // step)
        ms = [c.ellipse(p0[0] + (p1[0] - p0[0]) * i / max(1, n), p0[1] + (p1[1] - p0[1]) * i / max(1, n), r)
              for i in range(1, n + 1)]
        if ms:
            c.fill(union(*ms), P.WHITE, alpha)

    def arrow(self, p0, p1, color=P.GOLD, width=16, head=34):
        c = self.c
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        n = math.hypot(dx, dy)
        ux, uy = dx / n, dy / n
        base = (p1[0] - ux * head, p1[1] - uy * head)
        m = union(c.line([p0, base], width),
                  c.poly([p1, (base[0] - uy * head * 0.8, base[1] + ux * head * 0.8),
                          (base[0] + uy * head * 0.8, base[1] - ux * head * 0.8)]))
        c.fill(m, color)

    def finger(self, x, y):
        c = self.c
        c.glow(c.ellipse(x, y, 34), P.WHITE, 10, 0.5)
        c.fill(c.ring(x, y, 44, 6), P.WHITE, 0.8)
        c.fill(c.ellipse(x, y, 24), P.WHITE, 0.9)

    def launch_line(self, y):
        c = self.c
        c.fill(c.rect(BX - 10, y - 2, W - BX + 10, y + 2), P.WHITE, 0.25)

    def result(self):
        return self.c.result()


TOP_ROWS = [
    [("blue", 9), ("green", 10), None, ("purple", 3), ("red", 8), None, ("orange", 12), ("pink", 5), ("yellow", 7)],
    [None, ("pink", 13), ("lightYellow", 6), None, ("blue", 1), ("green", 2), None, ("red", 16), None],
    [("orange", 4), None, None, ("yellow", 15), None, ("purple", 11), ("lightYellow", 14), None, ("blue", 9)],
]


def fill_rows(p, rows, first_row=0):
    for r, row in enumerate(rows):
        for k, b in enumerate(row):
            if b:
                p.brick(b[0], k, first_row + r, b[1])


def page_aim(sp):
    p = Page(sp, "Aim", "Touch the board and drag. The dotted line shows where your balls will fly.")
    bottom = p.board(330, 9)
    fill_rows(p, TOP_ROWS)
    launch = (W / 2, bottom - 26)
    p.launch_line(bottom)
    hit = (p.centre(5, 2)[0] + 10, p.cell(5, 2)[1] + CELL + 4)
    p.dots(launch, hit)
    p.dots(hit, (hit[0] + 110, hit[1] + 150), alpha=0.55)
    p.sprite("ui/ghost_ball", hit[0], hit[1] + 20, 40)
    p.ball(*launch)
    p.label("x12", launch[0] + 62, launch[1] + 2, 30)
    f = (launch[0] + (hit[0] - launch[0]) * 0.45, launch[1] + (hit[1] - launch[1]) * 0.45)
    p.finger(f[0] + 150, f[1] + 60)
    p.arrow((f[0] + 260, f[1] + 150), (f[0] + 200, f[1] + 95), P.WHITE, 10, 26)
    p.paragraph("The balls always leave from the launch point at the bottom.", 1360, 42, SUB, width=1000)
    return p.result()


def page_fire(sp):
    p = Page(sp, "Fire", "Let go to fire. Every ball you own flies out, one after another.")
    bottom = p.board(330, 9)
    fill_rows(p, TOP_ROWS)
    p.launch_line(bottom)
    launch = (W / 2, bottom - 26)
    d = (0.45, -1.0)
    n = math.hypot(*d)
    d = (d[0] / n, d[1] / n)
    for i in range(8):
        x, y = launch[0] + d[0] * (70 + i * 62), launch[1] + d[1] * (70 + i * 62)
        p.c.glow(p.c.ellipse(x, y, 16), P.WHITE, 6, 0.3)
        p.ball(x, y)
    p.ball(*launch)
    p.label("x12", launch[0] + 62, launch[1] + 2, 30)
    p.paragraph("More balls in the air means more hits. Keep an eye on your ball count.", 1360, 42, SUB, width=1000)
    return p.result()


def page_bounce(sp):
    p = Page(sp, "Bounce", "Balls bounce off the walls and the bricks. Use the walls to reach hidden bricks.")
    bottom = p.board(330, 9)
    fill_rows(p, TOP_ROWS)
    p.launch_line(bottom)
    launch = (W / 2 - 120, bottom - 26)
    right = W - BX + 10 - 22
    path = [launch, (right, bottom - 420), (p.centre(6, 2)[0], p.cell(6, 2)[1] + CELL + 6),
            (BX - 10 + 22, bottom - 260), (W / 2 + 60, bottom - 26)]
    for a, b in zip(path, path[1:]):
        p.dots(a, b, step=26, r=6, alpha=0.7)
    for q in path[1:4]:
        p.c.glow(p.c.ellipse(q[0], q[1], 14), P.GOLD, 8, 0.9)
    p.ball(*launch)
    p.ball(path[-1][0], path[-1][1])
    p.paragraph("The first ball to land marks where the next volley starts.", 1360, 42, SUB, width=1000)
    return p.result()


def page_numbers(sp):
    p = Page(sp, "Break the bricks", "Every hit takes 1 off a brick's number. At 0 the brick breaks.")
    y = 620
    xs = [180, 420, 660, 900]
    p.put_brick("blue", xs[0], y, 3, 180)
    p.put_brick("red", xs[1], y, 2, 180)
    p.put_brick("yellow", xs[2], y, 1, 180)
    # The shards fly in the colour of the brick that broke, as in the game.
    burst = sp["effects/break_burst"].crop((128 * 3, 0, 128 * 4, 128)).resize((240, 240), resample=1)
    r, g, b, a = burst.split()
    tint = rgba(P.BRICK["yellow"])
    burst = Image.merge("RGBA", [ch.point(lambda v, k=k: v * k // 255) for ch, k in ((r, tint[0]), (g, tint[1]), (b, tint[2]))] + [a])
    p.c.paste(burst, xs[3] - 120, y - 120)
    for a, b in zip(xs, xs[1:]):
        p.arrow((a + 96, y), (b - 96, y), P.WHITE, 10, 24)
    for x in xs[:3]:
        p.ball(x - 30, y + 150, 44)
        p.arrow((x - 30, y + 124), (x - 30, y + 100), P.WHITE, 6, 16)
    p.label("hit", xs[0] + 20, y + 152, 32, SUB, "lm")
    p.label("hit", xs[1] + 20, y + 152, 32, SUB, "lm")
    p.label("hit", xs[2] + 20, y + 152, 32, SUB, "lm")
    p.paragraph("The colour changes with the number, so you can read the board at a glance.", 960, 40, P.WHITE)
    p.paragraph("Break many bricks in one volley: each brick scores more than the one before.",
                1150, 42, SUB, width=1000)
    return p.result()


def page_board_down(sp):
    p = Page(sp, "The board moves down", "When every ball is back, all bricks move down one row and a new row comes in at the top.")
    bottom = p.board(392, 8)  # under the three lines of the heading
    c = p.c
    new = [("purple", 12), None, ("green", 10), ("orange", 4), None, ("blue", 17), None, ("pink", 13), ("red", 8)]
    for k, b in enumerate(new):
        if b:
            p.brick(b[0], k, 0, b[1])
    x0, y0 = p.cell(0, 0)
    c.fill(sub(c.rrect(x0 - 8, y0 - 8, W - BX + 8, y0 + CELL + 8, 16),
               c.rrect(x0 - 3, y0 - 3, W - BX + 3, y0 + CELL + 3, 12)), P.GOLD)
    p.label("NEW", W - BX - 4, y0 - 26, 30, P.GOLD, "rm")
    fill_rows(p, TOP_ROWS, first_row=1)
    for k in (1, 4, 7):
        x, y = p.centre(k, 5)
        p.arrow((x, y - 40), (x, y + 110), P.WHITE, 16, 36)
    p.launch_line(bottom)
    p.ball(W / 2, bottom - 26)
    p.paragraph("Bricks never stop coming until the level has none left.", 1290, 42, SUB, width=1000)
    return p.result()


def page_danger(sp):
    p = Page(sp, "Guard the bottom", "If a brick reaches the red line, the level is lost. Clear every brick to win!")
    bottom = p.board(330, 9)
    fill_rows(p, TOP_ROWS, first_row=4)
    line_y = p.cell(0, 8)[1] - GAP / 2
    x, y = p.centre(3, 7)
    p.c.glow(p.c.rrect(x - 50, y - 50, x + 50, y + 50, 20), P.RED, 14, 1.0)
    p.brick("red", 3, 7, 2)
    p.sprite("ui/danger_line", W / 2, line_y, 9 * PITCH)
    p.sprite("ui/warning", W / 2, 500, 150)
    p.launch_line(bottom)
    p.ball(W / 2, bottom - 26)
    p.paragraph("One continue per level: watch a video to push the bricks back and play on.", 1360, 42, SUB, width=1000)
    return p.result()


def mini_blast(p, kind, ox, oy):
    """A 3 x 3 corner of the board with one bomb and its blast."""
    cell = 84
    for r in range(3):
        for k in range(3):
            x, y = ox + k * (cell + 6) + cell / 2, oy + r * (cell + 6) + cell / 2
            if (r, k) == (1, 1):
                continue
            p.put_brick(["blue", "green", "pink", "orange"][(r + k) % 4], x, y, None, cell + 2)
    cx, cy = ox + (cell + 6) + cell / 2, oy + (cell + 6) + cell / 2
    span = 3 * (cell + 6)
    if kind in ("row", "cross"):
        p.sprite("effects/blast_row", cx, cy, span + 40)
    if kind in ("column", "cross"):
        im = p.sp["effects/blast_column"]
        h = span + 40
        w = h * im.width / im.height
        p.c.paste(im.resize((int(w), int(h)), resample=1), cx - w / 2, cy - h / 2)
    if kind == "area":
        p.sprite("effects/blast", cx, cy, span - 20)
    p.put_brick(f"bomb_{kind}", cx, cy, None, cell + 2)


def page_bombs(sp):
    p = Page(sp, "Bombs", "Break a bomb brick and it blasts other bricks away, whatever their number.")
    spots = [("row", "Row", 130, 380), ("column", "Column", 590, 380),
             ("cross", "Row + column", 130, 840), ("area", "Area around it", 590, 840)]
    for kind, name, x, y in spots:
        mini_blast(p, kind, x, y)
        p.label(name, x + 135, y + 300, 38)
    p.paragraph("Bombs caught in a blast go off too: chains clear the board fast.", 1320, 42, SUB, width=1000)
    return p.result()


def page_pickups(sp):
    p = Page(sp, "Pickups", "Balls fly through pickups. Each one helps you in its own way.")
    rows = [("pickups/laser_horizontal", "Laser: hits every brick in its row"),
            ("pickups/laser_vertical", "Laser: hits every brick in its column"),
            ("pickups/laser_cross", "Laser: hits its row and its column"),
            ("pickups/plus_ball", "One more ball, for good"),
            ("pickups/rotate", "Throws balls upwards, in a random direction")]
    y = 360
    for name, text in rows:
        p.c.fill(p.c.rrect(70, y - 10, W - 70, y + 150, 30), P.NAVY_PANEL)
        p.sprite(name, 170, y + 70, 130)
        p.paragraph(text, y + 70, 38, P.WHITE, width=700, x=280, anchor="lm")
        y += 180
    p.paragraph("Lasers and spinners fire for every ball that passes, then leave when the turn ends.",
                1330, 42, SUB, width=1000)
    return p.result()


def page_skills(sp):
    p = Page(sp, "Stars and skills", "Score big in one volley to light up to three stars.")
    c = p.c
    bar = sp["ui/bar_bg"]
    c.paste(bar.resize((760, 72), resample=1), 160, 316)
    fill = sp["ui/bar_fill"].resize((760, 72), resample=1).crop((0, 0, 540, 72))
    c.paste(fill, 160, 316)
    for i, x in enumerate((360, 620, 880)):
        p.sprite("ui/star_on" if i < 2 else "ui/star_off", x, 352, 96)
    skills = [("skills/rocket", "Rocket", "lowers every brick"),
              ("skills/extra_balls", "x3 Balls", "for one volley"),
              ("skills/move_up", "Move up", "bricks go up a row"),
              ("skills/remove_one", "Remove one", "blasts a column"),
              ("skills/remove_two", "Remove two", "a column and a row")]
    y = 480
    for name, title, text in skills:
        c.fill(c.rrect(70, y, W - 70, y + 140, 30), P.NAVY_PANEL)
        p.sprite(name, 160, y + 70, 112)
        p.label(title, 250, y + 48, 40, P.WHITE, "lm")
        p.label(text, 250, y + 98, 34, SUB, "lm")
        y += 160
    p.sprite("ui/brick_coin", 170, 1335, 80)
    p.paragraph("Use skills from your stock, or pay with bricks earned by winning levels.",
                1335, 34, SUB, width=760, x=230, anchor="lm")
    return p.result()


PAGES = [page_aim, page_fire, page_bounce, page_numbers, page_board_down,
         page_danger, page_bombs, page_pickups, page_skills]


def build(sprites):
    return {f"tutorial/page{i + 1}": fn(sprites) for i, fn in enumerate(PAGES)}
