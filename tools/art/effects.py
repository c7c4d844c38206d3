"""Short-lived play-screen effects: touch flashes, beams, blasts, bursts."""
import math

import numpy as np
from PIL import Image

from canvas import Canvas, erode, field, inter, rounded, sub, union, rotate_mask
import bricks
import palette as P

BURST_FRAMES = 8


def touch_flash(shape):
    """A bright rim of the cell that the game grows to 1.7x while it fades in
    a fraction of a second: a ripple off the hit brick, nearly clear inside so
    the number stays readable under it."""
    c = Canvas(128, 128)
    m = bricks.square_shape(c) if shape == "square" else bricks.triangle_shape(c, shape)
    edge = sub(m, erode(m, 5))
    c.glow(edge, P.WHITE, 5, 0.9)
    c.fill(m, P.WHITE, 0.08)
    c.fill(edge, P.WHITE)
    return c.result()


def beam(length=1024, thick=96, color=P.LASER, core=P.LASER_CORE):
    c = Canvas(length, thick, ss=2)
    mid = thick / 2

    def ends(x, y):
        return np.clip(np.minimum(x, length - x) / 40.0, 0, 1)

    fade = field(c, ends)
    c.glow(inter(c.rect(0, mid - 18, length, mid + 18), fade), color, 12, 0.9)
    c.fill(inter(c.rect(0, mid - 13, length, mid + 13), fade), color)
    c.glow(inter(c.rect(0, mid - 6, length, mid + 6), fade), core, 4, 1.0)
    c.fill(inter(c.rect(0, mid - 5, length, mid + 5), fade), core)
    return c.result()


def fire_band(length=1024, thick=128, seed=1):
    """Row/column blast: a flame band with a hot core."""
    c = Canvas(length, thick, ss=2)
    rng = np.random.default_rng(seed)
    phases = rng.random(6) * 6.28
    mid = thick / 2

    def edge(x, y, width):
        wob = sum(np.sin(x / (9 + 7 * i) + phases[i]) for i in range(6)) / 6
        half = width * (1 + 0.35 * wob)
        taper = np.clip(np.minimum(x, length - x) / 60.0, 0, 1)
        return np.clip((half * taper - np.abs(y - mid)) / 2.0, 0, 1)

    c.glow(field(c, lambda x, y: edge(x, y, 56)), "#ff3d1f", 10, 0.8)
    c.fill(field(c, lambda x, y: edge(x, y, 50)), "#ff5a26")
    c.fill(field(c, lambda x, y: edge(x, y, 34)), "#ff9f1c")
    c.fill(field(c, lambda x, y: edge(x, y, 19)), "#ffe066")
    c.fill(field(c, lambda x, y: edge(x, y, 8)), "#fffbe8")
    return c.result()


def star_points(cx, cy, r_out, r_in, n, rot=90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return pts


def area_blast():
    c = Canvas(384, 384)
    cx = cy = 192
    c.glow(c.ellipse(cx, cy, 170), "#ff3d1f", 18, 0.7)
    c.fill(rounded(c.poly(star_points(cx, cy, 186, 120, 14, 90)), 4), "#ff5a26")
    c.fill(rounded(c.poly(star_points(cx, cy, 150, 100, 14, 103)), 4), "#ff9f1c")
    c.fill(rounded(c.poly(star_points(cx, cy, 108, 76, 10, 90)), 4), "#ffe066")
    c.glow(c.ellipse(cx, cy, 52), P.WHITE, 12, 1.0)
    c.fill(c.ellipse(cx, cy, 50), "#fffbe8")
    c.fill(c.ring(cx, cy, 180, 6), "#ffe066", 0.7)
    return c.result()


def break_burst():
    """Strip of BURST_FRAMES frames of 128 px: light shards flying outwards (tint to taste)."""
    rng = np.random.default_rng(7)
    n = 12
    ang = np.linspace(0, 2 * np.pi, n, endpoint=False) + rng.random(n) * 0.4
    speed = 44 + rng.random(n) * 22
    size = 7 + rng.random(n) * 6
    spin = (rng.random(n) - 0.5) * 240
    strip = Image.new("RGBA", (128 * BURST_FRAMES, 128), (0, 0, 0, 0))
    for f in range(BURST_FRAMES):
        t = (f + 1) / BURST_FRAMES
        ease = 1 - (1 - t) ** 2
        c = Canvas(128, 128)
        if f < 3:
            c.glow(c.ellipse(64, 64, 30 + 20 * t), P.WHITE, 8, 0.7 * (1 - f / 3))
        for i in range(n):
            d = speed[i] * ease
            x, y = 64 + d * math.cos(ang[i]), 64 + d * math.sin(ang[i]) + 18 * t * t
            s = size[i] * (1 - 0.6 * t)
            shard = rotate_mask(c.rrect(x - s, y - s, x + s, y + s, s * 0.3), spin[i] * t, x, y)
            c.fill(shard, P.WHITE, 1 - t * 0.85)
        strip.paste(c.result(), (128 * f, 0))
    return strip


def plus_ball_burst():
    c = Canvas(256, 256)
    c.glow(c.ring(128, 128, 96, 10), P.PLUS, 8, 0.8)
    c.fill(c.ring(128, 128, 96, 8), P.PLUS)
    sparks = []
    for i in range(10):
        a = math.radians(i * 36 + 18)
        x, y = 128 + 112 * math.cos(a), 128 + 112 * math.sin(a)
        sparks.append(c.poly(star_points(x, y, 12, 4, 4, i * 9)))
    c.fill(union(*sparks), "#c9ffd9")
    c.fill(c.text("+1", 128, 128, 64), P.WHITE)
    return c.result()


def stars_burst():
    c = Canvas(256, 256)
    rng = np.random.default_rng(11)
    for i in range(9):
        a = math.radians(i * 40 + rng.random() * 14)
        d = 60 + rng.random() * 50
        x, y = 128 + d * math.cos(a), 128 + d * math.sin(a)
        r = 12 + rng.random() * 12
        s = rounded(c.poly(star_points(x, y, r, r * 0.45, 5, 90 + rng.random() * 40)), 1)
        c.glow(s, P.GOLD, 4, 0.6)
        c.fill(s, P.GOLD)
        c.fill(inter(s, c.vgrad(y - r, y, 0.5, 0)), P.WHITE)
    c.fill(rounded(c.poly(star_points(128, 128, 34, 15, 5)), 2), "#fff2a8")
    return c.result()


def nova():
    c = Canvas(512, 512, ss=2)
    rays = []
    for i in range(16):
        a = math.radians(i * 22.5)
        ln = 250 if i % 2 == 0 else 180
        p = (256 + ln * math.cos(a), 256 + ln * math.sin(a))
        q1 = (256 + 26 * math.cos(a + 0.25), 256 + 26 * math.sin(a + 0.25))
        q2 = (256 + 26 * math.cos(a - 0.25), 256 + 26 * math.sin(a - 0.25))
        rays.append(c.poly([q1, p, q2]))
    c.glow(union(*rays), "#ffd23f", 8, 0.9)
    c.fill(union(*rays), "#ffe680")
    c.glow(c.ellipse(256, 256, 90), "#ffd23f", 30, 1.0)
    c.fill(c.ellipse(256, 256, 70), "#fff6c8")
    c.fill(c.ring(256, 256, 140, 6), "#fff0a0", 0.7)
    return c.result()


def rocket_shape(c, cx, cy, s):
    """A rocket pointing up, sized by s (its height is about 2.2 s)."""
    body = rounded(c.poly([(cx, cy - 1.1 * s), (cx + 0.34 * s, cy - 0.55 * s), (cx + 0.34 * s, cy + 0.6 * s),
                           (cx - 0.34 * s, cy + 0.6 * s), (cx - 0.34 * s, cy - 0.55 * s)]), 0.06 * s)
    nose = inter(body, c.rect(cx - s, cy - 1.2 * s, cx + s, cy - 0.55 * s))
    fins = union(c.poly([(cx - 0.34 * s, cy + 0.05 * s), (cx - 0.7 * s, cy + 0.55 * s), (cx - 0.7 * s, cy + 0.8 * s),
                         (cx - 0.34 * s, cy + 0.6 * s)]),
                 c.poly([(cx + 0.34 * s, cy + 0.05 * s), (cx + 0.7 * s, cy + 0.55 * s), (cx + 0.7 * s, cy + 0.8 * s),
                         (cx + 0.34 * s, cy + 0.6 * s)]))
    flame = rounded(c.poly([(cx - 0.26 * s, cy + 0.62 * s), (cx, cy + 1.2 * s), (cx + 0.26 * s, cy + 0.62 * s)]), 0.05 * s)
    core = rounded(c.poly([(cx - 0.13 * s, cy + 0.62 * s), (cx, cy + 0.95 * s), (cx + 0.13 * s, cy + 0.62 * s)]), 0.03 * s)
    c.glow(flame, "#ff9f1c", 0.1 * s, 0.8)
    c.fill(flame, "#ff8c26")
    c.fill(core, "#ffe680")
    c.fill(fins, "#e8283a")
    c.fill(body, "#eef2ff")
    c.fill(inter(body, c.rect(cx, cy - 1.2 * s, cx + s, cy + s)), "#c4cbe8")
    c.fill(nose, "#ff4a5a")
    c.fill(c.ellipse(cx, cy - 0.2 * s, 0.17 * s), "#2a3566")
    c.fill(c.ellipse(cx, cy - 0.2 * s, 0.11 * s), "#5fd2ff")
    c.fill(c.ellipse(cx - 0.04 * s, cy - 0.25 * s, 0.04 * s), P.WHITE, 0.8)


def rocket():
    c = Canvas(128, 128)
    rocket_shape(c, 64, 60, 50)
    return c.result()


def build():
    out = {"effects/touch_square": touch_flash("square")}
    for corner in bricks.TRIANGLES:
        out[f"effects/touch_triangle_{corner}"] = touch_flash(corner)
    h = beam()
    out["effects/beam_horizontal"] = h
    out["effects/beam_vertical"] = h.transpose(Image.ROTATE_90)
    row = fire_band()
    out["effects/blast_row"] = row
    out["effects/blast_column"] = fire_band(seed=2).transpose(Image.ROTATE_90)
    out["effects/blast"] = area_blast()
    out["effects/break_burst"] = break_burst()
    out["effects/plus_ball_burst"] = plus_ball_burst()
    out["effects/stars_burst"] = stars_burst()
    out["effects/nova"] = nova()
    out["effects/rocket"] = rocket()
    return out
