"""Board cells: numbered bricks, triangle bricks, bomb bricks and pickups (128 x 128)."""
import math

from canvas import Canvas, inter, rounded, shade, shift, sub, erode, union
import palette as P

CELL = 128
M = 5            # margin so neighbouring cells keep a sliver of background between them
LIP = 7          # darker bottom lip that gives the body its depth

# Triangle shapes, named by the corner that holds the right angle.
TRIANGLES = {
    "bottom_left": [(M, M), (M, CELL - M), (CELL - M, CELL - M)],
    "bottom_right": [(CELL - M, M), (CELL - M, CELL - M), (M, CELL - M)],
    "top_right": [(M, M), (CELL - M, M), (CELL - M, CELL - M)],
    "top_left": [(M, M), (CELL - M, M), (M, CELL - M)],
}


def square_shape(c):
    return c.rrect(M, M, CELL - M, CELL - M, 20)


def triangle_shape(c, corner):
    return rounded(c.poly(TRIANGLES[corner]), 5)


def body(c, shape, color, sheen=0.22):
    """Flat body with a bottom lip, a thin top rim and a soft top sheen."""
    c.fill(shape, shade(color, -0.45))
    face = inter(shape, shift(shape, 0, -LIP))
    c.fill(face, color)
    rim = sub(face, shift(face, 0, 4))
    c.fill(rim, shade(color, 0.45), 0.8)
    c.fill(inter(face, c.vgrad(M, M + 46, sheen, 0.0)), P.WHITE)
    return face


def square_brick(color):
    c = Canvas(CELL, CELL)
    body(c, square_shape(c), color)
    return c.result()


def triangle_brick(corner, color=P.TRIANGLE):
    c = Canvas(CELL, CELL)
    body(c, triangle_shape(c, corner), color)
    return c.result()


def arrow_head(c, tip, direction, length, half_width):
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    bx, by = tip[0] - dx * length, tip[1] - dy * length
    px, py = -dy, dx
    return rounded(c.poly([tip, (bx + px * half_width, by + py * half_width),
                           (bx - px * half_width, by - py * half_width)]), 1.5)


def bomb_brick(kind):
    """Dark body, hot frame; the markings keep to the edges so the number in
    the middle (x 22..106, y 32..90) never crosses them."""
    c = Canvas(CELL, CELL)
    face = body(c, square_shape(c), P.BOMB_BODY, sheen=0.12)
    frame = sub(face, erode(face, 8))
    c.glow(frame, P.BOMB_FRAME, 4, 0.6)
    c.fill(frame, P.BOMB_FRAME)
    c.fill(sub(frame, shift(frame, 0, 3)), shade(P.BOMB_FRAME, 0.5), 0.7)
    mid = (CELL - LIP) / 2 + 1
    heads = []
    L, Wd = 13, 10
    if kind in ("row", "cross"):
        # Short side arrows tucked against the frame leave the width to the number.
        heads += [arrow_head(c, (12, mid), (-1, 0), 8, 9), arrow_head(c, (CELL - 12, mid), (1, 0), 8, 9)]
    if kind in ("column", "cross"):
        heads += [arrow_head(c, (64, 13), (0, -1), L, Wd), arrow_head(c, (64, CELL - LIP - 12), (0, 1), L, Wd)]
    if kind == "area":
        for sx in (-1, 1):
            for sy in (-1, 1):
                tip = (64 + sx * 47, mid + sy * 46)
                heads.append(arrow_head(c, tip, (sx, sy), 15, 10))
    icon = union(*heads)
    c.glow(icon, P.BOMB_ICON, 3, 0.5)
    c.fill(icon, P.BOMB_ICON)
    return c.result()


def laser_pickup(kind):
    c = Canvas(CELL, CELL)
    bars = []
    if kind in ("horizontal", "cross"):
        bars.append(c.poly([(4, 64), (20, 56), (108, 56), (124, 64), (108, 72), (20, 72)]))
    if kind in ("vertical", "cross"):
        bars.append(c.poly([(64, 4), (72, 20), (72, 108), (64, 124), (56, 108), (56, 20)]))
    bar = union(*bars)
    c.glow(bar, P.LASER, 6, 0.9)
    c.fill(bar, P.LASER)
    core = []
    if kind in ("horizontal", "cross"):
        core.append(c.line([(14, 64), (114, 64)], 5))
    if kind in ("vertical", "cross"):
        core.append(c.line([(64, 14), (64, 114)], 5))
    c.fill(union(*core), P.LASER_CORE)
    c.fill(c.ellipse(64, 64, 31), P.NAVY_DEEP)
    c.fill(c.ring(64, 64, 31, 6), P.LASER)
    c.glow(c.ellipse(64, 64, 15), P.LASER, 6, 1.0)
    c.fill(c.ellipse(64, 64, 14), P.LASER_CORE)
    c.fill(c.ellipse(60, 60, 5), P.WHITE)
    return c.result()


def plus_ball_ring(c=None):
    """The dashed ring that spins around the extra-ball pickup."""
    c = c or Canvas(CELL, CELL)
    dashes = union(*[c.arc(64, 64, 50, i * 30 + 4, i * 30 + 22, 7, steps=8) for i in range(12)])
    c.glow(dashes, P.PLUS, 4, 0.7)
    c.fill(dashes, P.PLUS)
    return c


def plus_ball_core(c=None):
    """The disc with its plus, which stays upright while the ring spins."""
    c = c or Canvas(CELL, CELL)
    disc = c.ellipse(64, 64, 34)
    c.fill(disc, shade(P.PLUS, -0.35))
    c.fill(inter(disc, shift(disc, 0, -4)), P.PLUS)
    c.fill(inter(disc, c.vgrad(30, 64, 0.3, 0)), P.WHITE)
    plus = union(c.rrect(44, 58, 84, 68, 4), c.rrect(59, 43, 69, 83, 4))
    c.fill(shift(plus, 0, 2), shade(P.PLUS, -0.6), 0.6)
    c.fill(plus, P.WHITE)
    return c


def plus_ball():
    return plus_ball_core(plus_ball_ring()).result()


def spin_arrows(c, r=30, width=8):
    parts = []
    for start in (20, 200):
        a0, a1 = start, start + 130
        parts.append(c.arc(64, 64, r, a0, a1, width, steps=40))
        t = math.radians(a1)
        tip_dir = (-math.sin(t), -math.cos(t))      # tangent, counter-clockwise on screen
        tip = (64 + r * math.cos(t) + tip_dir[0] * 12, 64 - r * math.sin(t) + tip_dir[1] * 12)
        parts.append(arrow_head(c, tip, tip_dir, 18, 12))
    return union(*parts)


def rotate_ring():
    c = Canvas(CELL, CELL)
    c.glow(c.ring(64, 64, 52, 8), P.SPIN, 5, 0.8)
    c.fill(c.ellipse(64, 64, 50), P.NAVY_DEEP, 0.85)
    c.fill(c.ring(64, 64, 52, 8), P.SPIN)
    c.fill(c.ring(64, 64, 45, 2), shade(P.SPIN, 0.5), 0.6)
    return c


def rotate_inner():
    c = Canvas(CELL, CELL)
    arrows = spin_arrows(c)
    c.glow(arrows, P.SPIN, 3, 0.7)
    c.fill(arrows, P.WHITE)
    return c.result()


def rotate_full():
    c = rotate_ring()
    arrows = spin_arrows(c)
    c.glow(arrows, P.SPIN, 3, 0.7)
    c.fill(arrows, P.WHITE)
    return c.result()


def build():
    out = {}
    for name in P.BRICK_ORDER:
        out[f"bricks/{name}"] = square_brick(P.BRICK[name])
        out[f"bricks/safe_{name}"] = square_brick(P.BRICK_SAFE[name])
    for corner in TRIANGLES:
        out[f"bricks/triangle_{corner}"] = triangle_brick(corner)
    for kind in ("row", "column", "cross", "area"):
        out[f"bricks/bomb_{kind}"] = bomb_brick(kind)
    for kind in ("horizontal", "vertical", "cross"):
        out[f"pickups/laser_{kind}"] = laser_pickup(kind)
    out["pickups/plus_ball"] = plus_ball()
    out["pickups/plus_ball_ring"] = plus_ball_ring().result()
    out["pickups/plus_ball_core"] = plus_ball_core().result()
    out["pickups/rotate"] = rotate_full()
    out["pickups/rotate_ring"] = rotate_ring().result()
    out["pickups/rotate_inner"] = rotate_inner()
    return out
