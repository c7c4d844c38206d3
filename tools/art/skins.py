"""The fifteen ball skins, drawn on a 128 canvas and reduced to 64 x 64."""
import math

import numpy as np

from canvas import Canvas, downsample, erode, field, inter, rounded, shade, shift, sub, union, rotate_mask
import palette as P

R = 60          # ball radius on the 128 canvas
C = 64          # centre


def disc(c, r=R):
    return c.ellipse(C, C, r)


def finish(c, shape, outline=True, glint=True):
    """Shared sphere cue: a shadow crescent, a glint and a thin dark edge."""
    crescent = sub(shape, shift(shape, -7, -9))
    c.fill(crescent, P.INK, 0.28)
    if glint:
        c.fill(inter(shape, c.ellipse(44, 38, 15, 10)), P.WHITE, 0.45)
        c.fill(inter(shape, c.ellipse(40, 35, 6, 4)), P.WHITE, 0.6)
    if outline:
        c.fill(sub(shape, erode(shape, 2.5)), P.INK, 0.55)


def done(c):
    return downsample(c.img, (64, 64))


def ball():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#f2f5ff")
    finish(c, d)
    return done(c)


def seam_curve(side, bend=44):
    """Points of a baseball/tennis seam on one side of the ball."""
    pts = []
    for i in range(41):
        t = -1 + 2 * i / 40
        y = C + t * 62
        x = C + side * (bend - 30 * (1 - t * t))
        pts.append((x, y))
    return pts


def baseball():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#fbf7ee")
    seams = []
    stitches = []
    for side in (-1, 1):
        pts = seam_curve(side, 46)
        seams.append(c.line(pts, 2.5))
        for i in range(3, 38, 3):
            (x0, y0), (x1, y1) = pts[i - 1], pts[i + 1]
            tx, ty = x1 - x0, y1 - y0
            n = math.hypot(tx, ty)
            tx, ty = tx / n, ty / n
            nx, ny = -ty, tx
            x, y = pts[i]
            for s in (-1, 1):
                a = (x + nx * 2 * s, y + ny * 2 * s)
                b = (x + nx * 8 * s - tx * 4, y + ny * 8 * s - ty * 4)
                stitches.append(c.line([a, b], 3))
    c.fill(inter(d, union(*seams)), "#e23a3a", 0.8)
    c.fill(inter(d, union(*stitches)), "#e8283a")
    finish(c, d)
    return done(c)


def billiard():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#17171f")
    c.fill(c.ellipse(60, 58, 27), "#fbfbff")
    c.fill(c.text("8", 60, 59, 38), "#17171f")
    finish(c, d)
    return done(c)


def bowling():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#4630b8")

    def swirl(x, y):
        u, v = (x - C) / R, (y - C) / R
        w = np.sin(6 * u + 3 * np.sin(4 * v)) * np.cos(5 * v - 2 * u)
        return np.clip((w - 0.55) * 4, 0, 1)

    c.fill(inter(d, field(c, swirl)), "#8f6bff", 0.55)
    for (x, y, r) in ((50, 40, 8), (74, 38, 8), (64, 64, 9.5)):
        c.fill(c.ellipse(x, y, r + 2.5), shade("#4630b8", 0.35), 0.7)
        c.fill(c.ellipse(x, y, r), "#0c0a1e")
        c.fill(c.ellipse(x + 1.5, y + 2, r - 3), "#000000", 0.6)
    finish(c, d)
    return done(c)


def tennis():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#d4f03c")
    rng = np.random.default_rng(5)
    noise = rng.random((c.H // 4, c.W // 4))

    def fuzz(x, y):
        xi = np.clip((x * c.ss / 4).astype(int), 0, noise.shape[1] - 1)
        yi = np.clip((y * c.ss / 4).astype(int), 0, noise.shape[0] - 1)
        return (noise[yi, xi] > 0.8) * 0.5

    c.fill(inter(d, field(c, fuzz)), "#a9cc1c", 0.5)
    seams = union(*[c.line(seam_curve(s, 50), 6) for s in (-1, 1)])
    c.fill(inter(d, shift(seams, 1, 2)), "#7f9e10", 0.5)
    c.fill(inter(d, seams), "#fbfff0")
    finish(c, d)
    return done(c)


def volleyball():
    c = Canvas(128, 128)
    d = disc(c)
    colours = ["#2f64ff", "#ffd23f", "#f7f9ff"]
    k = 2.2

    def stripe(i):
        def f(x, y):
            u, v = (x - C) / R, (y - C) / R
            r = np.hypot(u, v)
            th = np.arctan2(v, u) + k * r
            s = np.floor((th % (2 * np.pi)) / (2 * np.pi / 6)).astype(int) % 3
            return (s == i).astype(np.float32)
        return f

    for i, col in enumerate(colours):
        c.fill(inter(d, field(c, stripe(i))), col)

    def seams(x, y):
        u, v = (x - C) / R, (y - C) / R
        r = np.hypot(u, v)
        th = (np.arctan2(v, u) + k * r) % (2 * np.pi / 6)
        dist = np.minimum(th, 2 * np.pi / 6 - th) * np.maximum(r, 0.05) * R
        return np.clip(1.8 - dist, 0, 1)

    c.fill(inter(d, field(c, seams)), "#1b2450", 0.85)
    finish(c, d)
    return done(c)


def football():
    c = Canvas(128, 128)
    body = rotate_mask(c.ellipse(C, C, 62, 38), 35, C, C)
    c.fill(body, "#8a3d17")
    c.fill(inter(body, rotate_mask(c.ellipse(C, C - 10, 50, 20), 35, C, C)), "#b0562a", 0.6)
    bands = union(c.rect(30, 0, 36, 128), c.rect(92, 0, 98, 128))
    c.fill(inter(body, rotate_mask(bands, 35, C, C)), P.WHITE)
    laces = [c.line([(40, 64), (88, 64)], 4)]
    for x in range(46, 86, 9):
        laces.append(c.line([(x, 56), (x, 72)], 4))
    c.fill(rotate_mask(union(*laces), 35, C, C), P.WHITE)
    finish(c, body, glint=False)
    c.fill(inter(body, rotate_mask(c.ellipse(50, 50, 18, 6), 35, C, C)), P.WHITE, 0.25)
    return done(c)


def pentagon(cx, cy, r, rot):
    return [(cx + r * math.cos(math.radians(rot + 72 * i)),
             cy - r * math.sin(math.radians(rot + 72 * i))) for i in range(5)]


def soccer():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#fafbff")
    black = "#171a2e"
    centre = pentagon(C, C, 19, 90)
    shapes = [rounded(c.poly(centre), 2)]
    lines = []
    outer_pts = []
    for i in range(5):
        a = 90 + 72 * i
        ox, oy = C + 58 * math.cos(math.radians(a)), C - 58 * math.sin(math.radians(a))
        op = pentagon(ox, oy, 20, a + 180)
        outer_pts.append(op)
        shapes.append(c.poly(op))
        lines.append(c.line([centre[i], op[0]], 2.5))
    for i in range(5):
        a, b = outer_pts[i], outer_pts[(i + 1) % 5]
        lines.append(c.line([a[1], b[4]], 2.5))
    c.fill(inter(d, union(*lines)), black, 0.9)
    c.fill(inter(d, union(*shapes)), black)
    finish(c, d)
    return done(c)


def basketball():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#ff7d1f")
    ink = "#2a1406"
    lines = [c.line([(C, 0), (C, 128)], 3.5), c.line([(0, C), (128, C)], 3.5),
             c.arc(C - 92, C, 76, -60, 60, 3.5), c.arc(C + 92, C, 76, 120, 240, 3.5)]
    c.fill(inter(d, union(*lines)), ink)
    finish(c, d)
    return done(c)


def master_ball():
    """The champion's orb: a night-indigo sphere with a gold rim, a gold star
    and a few sparkles (our own design)."""
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#2a1f6e")
    c.fill(inter(d, c.vgrad(4, 90, 0.0, 0.35)), "#120c3a")
    c.fill(inter(d, c.ellipse(C - 14, C - 18, 44, 40)), "#4b3bb0", 0.55)
    c.fill(c.ring(C, C, R - 4, 5), "#ffc928")
    c.fill(c.ring(C, C, R - 4, 1.5), "#fff1b0", 0.8)
    points = []
    for k in range(10):
        a = math.radians(-90 + k * 36)
        rad = 30 if k % 2 == 0 else 13
        points.append((C + rad * math.cos(a), C + 2 + rad * math.sin(a)))
    star = rounded(c.poly(points), 2)
    c.glow(star, "#ffc928", 5, 0.6)
    c.fill(shift(star, 0, 2), "#8a4a00", 0.6)
    c.fill(star, "#ffd23f")
    c.fill(inter(star, c.vgrad(C - 28, C, 0.55, 0)), P.WHITE)
    for x, y, r in ((36, 86, 3), (92, 40, 2.5), (90, 88, 2), (40, 44, 2)):
        c.fill(c.ellipse(x, y, r), P.WHITE, 0.85)
    finish(c, d)
    return done(c)


def bear():
    c = Canvas(128, 128)
    fur, light, dark = "#a8683a", "#e8c196", "#2a1609"
    for x in (26, 102):
        c.fill(c.ellipse(x, 28, 20), shade(fur, -0.2))
        c.fill(c.ellipse(x, 29, 11), light)
    head = c.ellipse(C, 70, 54, 52)
    c.fill(head, fur)
    c.fill(c.ellipse(C, 90, 25, 19), light)
    c.fill(c.ellipse(C, 80, 10, 7), dark)
    c.fill(c.ellipse(C - 3, 78, 3, 2), P.WHITE, 0.6)
    c.fill(c.line([(C, 86), (C, 94)], 2.5), dark)
    c.fill(c.arc(C - 6, 93, 6, 200, 340, 2.5, 16), dark)
    c.fill(c.arc(C + 6, 93, 6, 200, 340, 2.5, 16), dark)
    for x in (44, 84):
        c.fill(c.ellipse(x, 60, 6.5), dark)
        c.fill(c.ellipse(x - 2, 58, 2.2), P.WHITE)
    c.fill(c.ellipse(34, 80, 7, 4), "#ff8a8a", 0.45)
    c.fill(c.ellipse(94, 80, 7, 4), "#ff8a8a", 0.45)
    finish(c, head)
    return done(c)


def panda():
    c = Canvas(128, 128)
    black, white = "#1a1b2a", "#fafbff"
    for x in (24, 104):
        c.fill(c.ellipse(x, 28, 19), black)
    head = c.ellipse(C, 70, 55, 52)
    c.fill(head, white)
    for sx in (-1, 1):
        patch = rotate_mask(c.ellipse(C + sx * 22, 66, 13, 17), -sx * 30, C + sx * 22, 66)
        c.fill(patch, black)
        c.fill(c.ellipse(C + sx * 21, 64, 5), white)
        c.fill(c.ellipse(C + sx * 21 + 0.5, 64.5, 2.6), black)
    c.fill(c.ellipse(C, 86, 8, 5.5), black)
    c.fill(c.arc(C - 5, 93, 5, 200, 340, 2.5, 16), black)
    c.fill(c.arc(C + 5, 93, 5, 200, 340, 2.5, 16), black)
    c.fill(c.ellipse(30, 86, 7, 4), "#ff9ab0", 0.45)
    c.fill(c.ellipse(98, 86, 7, 4), "#ff9ab0", 0.45)
    finish(c, head)
    return done(c)


def watermelon():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#1f8f3a")
    c.fill(disc(c, R - 6), "#6fd45a")
    c.fill(disc(c, R - 10), "#f3ffd9")
    flesh = disc(c, R - 13)
    c.fill(flesh, "#ff3b5c")
    c.fill(inter(flesh, c.radial(C, C, R - 13, 0.0, 0.25, 3)), "#ff9aa8")
    for ring, n, off in ((30, 8, 0), (14, 4, 45)):
        for i in range(n):
            a = math.radians(off + i * 360 / n + 10)
            x, y = C + ring * math.cos(a), C + ring * math.sin(a)
            seed = rotate_mask(c.ellipse(x, y, 3, 5.5), -math.degrees(a) + 90, x, y)
            c.fill(seed, "#1a1014")
    finish(c, d)
    return done(c)


def santa():
    c = Canvas(128, 128)
    d = disc(c)
    skin, red, white = "#ffd1ac", "#e8283a", "#fbfbff"
    c.fill(d, skin)
    hat = inter(d, union(c.rect(0, 0, 128, 46), c.poly([(20, 46), (64, 2), (108, 46)])))
    c.fill(hat, red)
    c.fill(inter(hat, c.vgrad(0, 40, 0.2, 0)), P.WHITE)
    beard = inter(d, union(c.ellipse(C, 98, 58, 40), c.rect(0, 100, 128, 128)))
    c.fill(beard, white)
    c.fill(inter(d, c.rrect(2, 38, 126, 54, 8)), white)
    c.fill(c.ellipse(106, 16, 12), white)
    for x in (48, 80):
        c.fill(c.ellipse(x, 66, 4.5), "#1c1420")
        c.fill(c.ellipse(x - 1.5, 64.5, 1.5), P.WHITE)
    c.fill(c.ellipse(36, 76, 7, 4), "#ff7f8a", 0.6)
    c.fill(c.ellipse(92, 76, 7, 4), "#ff7f8a", 0.6)
    c.fill(c.ellipse(C, 76, 7, 6), "#ff7a7a")
    mous = union(c.ellipse(C - 13, 86, 15, 7), c.ellipse(C + 13, 86, 15, 7))
    c.fill(shift(mous, 0, 1.5), "#c9cde0")
    c.fill(mous, white)
    c.fill(c.ellipse(C, 97, 6, 3), "#b8323f")
    finish(c, d)
    return done(c)


def shield():
    c = Canvas(128, 128)
    d = disc(c)
    c.fill(d, "#aeb8d4")
    c.fill(inter(d, c.vgrad(4, 64, 0.5, 0)), P.WHITE)
    field_ = disc(c, R - 10)
    c.fill(field_, "#2250d8")
    c.fill(c.ring(C, C, R - 10, 2.5), "#0f2a80")
    for i in range(8):
        a = math.radians(22.5 + i * 45)
        x, y = C + (R - 5) * math.cos(a), C + (R - 5) * math.sin(a)
        c.fill(c.ellipse(x, y, 3), "#6b7596")
        c.fill(c.ellipse(x - 0.8, y - 0.8, 1.4), P.WHITE, 0.8)
    crest = [(C - 24, 34), (C + 24, 34), (C + 24, 62), (C + 12, 82), (C, 92), (C - 12, 82), (C - 24, 62)]
    em = rounded(c.poly(crest), 3)
    c.fill(shift(em, 0, 2), "#0f2a80", 0.7)
    c.fill(em, "#ffc928")
    inner = [(C - 17, 40), (C + 17, 40), (C + 17, 60), (C + 8, 75), (C, 83), (C - 8, 75), (C - 17, 60)]
    c.fill(rounded(c.poly(inner), 2), "#e8283a")
    c.fill(union(c.rect(C - 3, 42, C + 3, 80), c.rect(C - 15, 52, C + 15, 58)), "#fff3c4")
    finish(c, d)
    return done(c)


# Resource paths of the skin table, in skin-number order 1..15.
SKINS = [
    ("Skin/ball", ball),
    ("Skin/Baseball", baseball),
    ("Skin/Billiard Ball", billiard),
    ("Skin/Bowling Ball", bowling),
    ("Skin/Tennis Ball", tennis),
    ("Skin/Volleyball", volleyball),
    ("Skin/Football", football),
    ("Skin/Soccer Ball", soccer),
    ("Skin/basketball", basketball),
    ("Skin/Master Ball", master_ball),
    ("Skin/Bear", bear),
    ("Skin/Panda", panda),
    ("Skin/Watermelon", watermelon),
    ("Skin/Santa Claus", santa),
    ("Skin/Shield", shield),
]


def build():
    return {name: fn() for name, fn in SKINS}
