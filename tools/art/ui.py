"""Screen UI: icons, buttons, panels, stars, the star bar, skill icons, shop and sign-in tiles."""
import math

from canvas import Canvas, dilate, erode, inter, rounded, shade, shift, sub, union, rotate_mask
import effects
import palette as P

# 9-slice borders (px from each edge that must not stretch), kept in one place for the README.
PANEL_BORDER = 64
BUTTON_BORDER = 56
TILE_BORDER = 48
BAR_BORDER = 24


def glyph(c, m, color=P.WHITE):
    """White icon with a soft drop shadow so it reads on any button colour."""
    c.fill(shift(m, 0, 4), P.INK, 0.35)
    c.fill(m, color)


def raised(c, shape, color, lip=8, sheen=0.25, top=0, height=40):
    c.fill(shape, shade(color, -0.45))
    face = inter(shape, shift(shape, 0, -lip))
    c.fill(face, color)
    c.fill(sub(face, shift(face, 0, 4)), shade(color, 0.5), 0.8)
    c.fill(inter(face, c.vgrad(top, top + height, sheen, 0)), P.WHITE)
    return face


# ---------------- stars, bar, small helpers ----------------

def star(on):
    c = Canvas(128, 128)
    s = rounded(c.poly(effects.star_points(64, 68, 58, 26, 5)), 4)
    c.fill(dilate(s, 3), P.INK, 0.7)      # keeps the star readable over the gold bar
    if on:
        c.glow(s, P.GOLD, 5, 0.5)
        c.fill(s, P.GOLD_DARK)
        face = inter(s, shift(s, 0, -6))
        c.fill(face, P.GOLD)
        c.fill(inter(face, c.vgrad(8, 60, 0.45, 0)), P.WHITE)
    else:
        c.fill(s, shade(P.STAR_OFF, -0.4))
        face = inter(s, shift(s, 0, -6))
        c.fill(face, P.STAR_OFF)
        c.fill(inter(face, c.vgrad(8, 60, 0.12, 0)), P.WHITE)
    return c.result()


def bar_bg():
    c = Canvas(512, 48)
    c.fill(c.rrect(0, 0, 512, 48, 24), P.NAVY_RIM)
    c.fill(c.rrect(3, 3, 509, 45, 21), P.NAVY_DEEP)
    c.fill(c.rrect(3, 3, 509, 14, 8), P.INK, 0.35)
    return c.result()


def bar_fill():
    c = Canvas(512, 48)
    m = c.rrect(6, 6, 506, 42, 18)
    c.fill(m, P.GOLD_DARK)
    face = inter(m, shift(m, 0, -5))
    c.fill(face, P.GOLD)
    c.fill(inter(face, c.vgrad(6, 24, 0.45, 0)), P.WHITE)
    return c.result()


def circle():
    c = Canvas(128, 128)
    c.fill(c.ellipse(64, 64, 63), P.WHITE)
    return c.result()


def aim_dot():
    c = Canvas(32, 32)
    c.glow(c.ellipse(16, 16, 10), P.WHITE, 4, 0.7)
    c.fill(c.ellipse(16, 16, 10), P.WHITE)
    return c.result()


def ghost_ball():
    c = Canvas(64, 64)
    c.glow(c.ring(32, 32, 28, 5), P.WHITE, 3, 0.5)
    c.fill(c.ellipse(32, 32, 28), P.WHITE, 0.45)
    c.fill(c.ring(32, 32, 28, 5), P.WHITE)
    return c.result()


# ---------------- panels and buttons ----------------

def panel():
    c = Canvas(256, 256)
    outer = c.rrect(2, 2, 254, 254, 48)
    c.fill(outer, P.INK)
    c.fill(c.rrect(6, 6, 250, 250, 44), P.NAVY_RIM)
    inner = c.rrect(14, 14, 242, 242, 36)
    c.fill(inner, P.NAVY_PANEL)
    c.fill(inter(inner, c.vgrad(14, 60, 0.08, 0)), P.WHITE)
    c.fill(sub(c.rrect(6, 6, 250, 250, 44), shift(c.rrect(6, 6, 250, 250, 44), 0, 3)), P.WHITE, 0.25)
    return c.result()


def button(color, w=384, h=128, r=44):
    c = Canvas(w, h)
    shape = c.rrect(3, 3, w - 3, h - 3, r)
    c.fill(c.rrect(0, 0, w, h, r + 3), P.INK, 0.8)
    raised(c, shape, color, lip=10, sheen=0.28, top=3, height=h * 0.45)
    return c.result()


def round_button(color, size=160):
    c = Canvas(size, size)
    c.fill(c.ellipse(size / 2, size / 2, size / 2 - 1), P.INK, 0.8)
    raised(c, c.ellipse(size / 2, size / 2, size / 2 - 4), color, lip=9, sheen=0.3, top=4, height=size * 0.45)
    return c.result()


def tile(w, h, highlight):
    c = Canvas(w, h)
    c.fill(c.rrect(0, 0, w, h, 30), P.INK, 0.9)
    if highlight:
        c.glow(c.rrect(6, 6, w - 6, h - 6, 26), P.GOLD, 6, 0.8)
        c.fill(c.rrect(3, 3, w - 3, h - 3, 28), P.GOLD)
        inner = c.rrect(11, 11, w - 11, h - 11, 20)
        c.fill(inner, "#3b4aa6")
        c.fill(inter(inner, c.vgrad(11, h * 0.5, 0.22, 0)), "#ffe680")
    else:
        c.fill(c.rrect(3, 3, w - 3, h - 3, 28), P.NAVY_RIM)
        inner = c.rrect(9, 9, w - 9, h - 9, 22)
        c.fill(inner, P.NAVY_PANEL)
        c.fill(inter(inner, c.vgrad(9, h * 0.4, 0.07, 0)), P.WHITE)
    return c.result()


def ribbon(text, color):
    c = Canvas(768, 192)
    tail = "#" + "".join(f"{v:02x}" for v in shade(color, -0.35)[:3])
    for sx in (-1, 1):
        x0 = 384 + sx * 300
        pts = [(x0, 70), (x0 + sx * 80, 70), (x0 + sx * 50, 115), (x0 + sx * 80, 160), (x0, 160)]
        c.fill(rounded(c.poly(pts), 3), tail)
    band = c.rrect(70, 40, 698, 150, 26)
    raised(c, band, color, lip=10, sheen=0.3, top=40, height=50)
    t = c.text(text, 384, 92, 64)
    c.fill(shift(t, 0, 5), P.INK, 0.4)
    c.fill(t, P.WHITE)
    return c.result()


# ---------------- icons (white glyphs, 128) ----------------

def icon_pause():
    c = Canvas(128, 128)
    glyph(c, union(c.rrect(36, 26, 56, 102, 8), c.rrect(72, 26, 92, 102, 8)))
    return c.result()


def icon_shop():
    c = Canvas(128, 128)
    bag = rounded(c.poly([(26, 46), (102, 46), (108, 110), (20, 110)]), 6)
    handle = c.arc(64, 46, 20, 0, 180, 8)
    hole = union(c.ellipse(44, 60, 5), c.ellipse(84, 60, 5))
    glyph(c, sub(union(bag, handle), hole))
    return c.result()


def icon_add_balls():
    c = Canvas(128, 128)
    glyph(c, c.ellipse(54, 60, 36))
    c.fill(c.ellipse(88, 90, 26), shade(P.GREEN, -0.45))
    c.fill(c.ellipse(88, 88, 25), P.GREEN)
    c.fill(union(c.rrect(75, 84, 101, 92, 3), c.rrect(84, 75, 92, 101, 3)), P.WHITE)
    return c.result()


def icon_home():
    c = Canvas(128, 128)
    roof = rounded(c.poly([(64, 16), (116, 62), (100, 62), (100, 108), (28, 108), (28, 62), (12, 62)]), 4)
    door = c.rrect(52, 74, 76, 110, 6)
    glyph(c, sub(roof, door))
    return c.result()


def arrow_arc(c, r=38, width=14):
    arc = c.arc(64, 64, r, 110, 400, width, steps=80)
    t = math.radians(110)
    tip_dir = (math.sin(t), math.cos(t))       # clockwise tangent at the arc start
    x, y = 64 + r * math.cos(t), 64 - r * math.sin(t)
    head = rounded(c.poly([(x + tip_dir[0] * 24, y + tip_dir[1] * 24 - 0),
                           (x - tip_dir[1] * 22, y + tip_dir[0] * 22),
                           (x + tip_dir[1] * 22, y - tip_dir[0] * 22)]), 2)
    return union(arc, head)


def icon_replay():
    c = Canvas(128, 128)
    glyph(c, arrow_arc(c))
    return c.result()


def icon_next(flip=False):
    c = Canvas(128, 128)
    pts = [(40, 22), (96, 64), (40, 106)]
    if flip:
        pts = [(128 - x, y) for x, y in pts]
    glyph(c, rounded(c.poly(pts), 8))
    return c.result()


def icon_close():
    c = Canvas(128, 128)
    glyph(c, union(c.line([(34, 34), (94, 94)], 18), c.line([(94, 34), (34, 94)], 18)))
    return c.result()


def icon_video():
    c = Canvas(128, 128)
    body = c.rrect(10, 26, 118, 106, 18)
    raised(c, body, "#ff3d6e", lip=7, sheen=0.3, top=26, height=30)
    holes = union(*[c.rrect(20 + i * 20, 32, 30 + i * 20, 40, 2) for i in range(5)])
    c.fill(holes, shade("#ff3d6e", -0.4), 0.9)
    glyph(c, rounded(c.poly([(50, 48), (86, 68), (50, 88)]), 4))
    return c.result()


def brick_emblem(c, cx, cy, s, color="#ff7a1f"):
    """Two courses of bricks: the game's currency mark."""
    bricks_ = []
    w, h = 0.5 * s, 0.26 * s
    for (dx, dy) in ((-0.26, -0.15), (0.26, -0.15), (0.0, 0.15)):
        x, y = cx + dx * s, cy + dy * s
        bricks_.append(c.rrect(x - w / 2 + 1, y - h / 2 + 1, x + w / 2 - 1, y + h / 2 - 1, 0.05 * s))
    m = union(*bricks_)
    c.fill(shift(m, 0, 0.05 * s), shade(color, -0.5))
    c.fill(m, color)
    c.fill(inter(m, c.vgrad(cy - 0.3 * s, cy - 0.1 * s, 0.4, 0)), P.WHITE)
    return m


def brick_coin(size=128):
    c = Canvas(size, size)
    k = size / 128
    c.fill(c.ellipse(64 * k, 66 * k, 60 * k), P.GOLD_DARK)
    c.fill(c.ellipse(64 * k, 62 * k, 60 * k), P.GOLD)
    c.fill(c.ring(64 * k, 62 * k, 48 * k, 4 * k), shade(P.GOLD, -0.2))
    c.fill(inter(c.ellipse(64 * k, 62 * k, 60 * k), c.vgrad(2 * k, 50 * k, 0.35, 0)), P.WHITE)
    brick_emblem(c, 64 * k, 64 * k, 72 * k)
    return c.result()


def icon_lock():
    c = Canvas(128, 128)
    c.fill(c.arc(64, 56, 26, 0, 180, 12), "#9aa3c7")
    c.fill(c.rect(32, 50, 44, 62), "#9aa3c7")
    c.fill(c.rect(84, 50, 96, 62), "#9aa3c7")
    body = c.rrect(22, 56, 106, 118, 14)
    raised(c, body, P.GOLD, lip=7, sheen=0.35, top=56, height=24)
    hole = union(c.ellipse(64, 80, 9), c.poly([(58, 82), (70, 82), (67, 102), (61, 102)]))
    c.fill(hole, "#5a3a08")
    return c.result()


def speaker(c):
    return rounded(c.poly([(14, 48), (38, 48), (66, 22), (66, 106), (38, 80), (14, 80)]), 4)


def icon_sound(on):
    c = Canvas(128, 128)
    parts = [speaker(c)]
    if on:
        parts += [c.arc(70, 64, 20, -45, 45, 9, 24), c.arc(70, 64, 40, -45, 45, 9, 32)]
    else:
        parts += [c.line([(82, 46), (112, 82)], 10), c.line([(112, 46), (82, 82)], 10)]
    glyph(c, union(*parts))
    return c.result()


def icon_settings():
    c = Canvas(128, 128)
    teeth = [rotate_mask(c.rrect(54, 8, 74, 40, 5), i * 45, 64, 64) for i in range(8)]
    gear = sub(union(c.ellipse(64, 64, 40), *teeth), c.ellipse(64, 64, 17))
    glyph(c, gear)
    return c.result()


def icon_sign_in():
    c = Canvas(128, 128)
    box = c.rrect(20, 56, 108, 114, 8)
    raised(c, box, P.RED, lip=6, top=56, height=20)
    lid = c.rrect(14, 40, 114, 62, 8)
    raised(c, lid, shade(P.RED, 0.1), lip=5, top=40, height=10)
    c.fill(union(c.rect(56, 40, 72, 114)), P.GOLD)
    bow = union(rotate_mask(c.ellipse(48, 30, 18, 10), -25, 48, 30), rotate_mask(c.ellipse(80, 30, 18, 10), 25, 80, 30))
    c.fill(bow, P.GOLD)
    c.fill(c.ellipse(64, 36, 8), shade(P.GOLD, -0.2))
    return c.result()


def icon_more_games():
    c = Canvas(128, 128)
    sq = [c.rrect(x, y, x + 40, y + 40, 10) for x in (20, 68) for y in (20, 68)]
    glyph(c, union(*sq))
    return c.result()


def icon_rate():
    c = Canvas(128, 128)
    glyph(c, rounded(c.poly(effects.star_points(64, 68, 56, 24, 5)), 4))
    return c.result()


def icon_recall():
    c = Canvas(128, 128)
    arrow = union(c.rrect(54, 14, 74, 66, 6), rounded(c.poly([(28, 58), (100, 58), (64, 96)]), 4))
    glyph(c, union(arrow, c.rrect(22, 102, 106, 116, 7)))
    return c.result()


def icon_check():
    c = Canvas(128, 128)
    raised(c, c.ellipse(64, 64, 58), P.GREEN, lip=7, top=6, height=40)
    glyph(c, c.line([(36, 64), (56, 84), (94, 44)], 14))
    return c.result()


def icon_x2():
    c = Canvas(128, 128)
    raised(c, c.rrect(6, 24, 122, 104, 24), P.ORANGE, lip=8, top=24, height=30)
    t = c.text("x2", 64, 62, 56)
    glyph(c, t)
    return c.result()


def icon_warning():
    c = Canvas(128, 128)
    tri = rounded(c.poly([(64, 8), (124, 114), (4, 114)]), 8)
    raised(c, tri, P.RED, lip=8, top=8, height=40)
    glyph(c, union(c.rrect(56, 40, 72, 82, 7), c.ellipse(64, 96, 9)))
    return c.result()


def danger_line():
    c = Canvas(1024, 48, ss=2)
    band = c.rect(0, 8, 1024, 40)
    c.fill(band, P.RED, 0.55)
    stripes = union(*[c.poly([(x, 8), (x + 20, 8), (x + 4, 40), (x - 16, 40)]) for x in range(0, 1060, 40)])
    c.fill(inter(band, stripes), "#ffd23f", 0.6)
    c.fill(c.rect(0, 6, 1024, 10), P.RED)
    c.fill(c.rect(0, 38, 1024, 42), P.RED)
    return c.result()


def level_button(locked):
    c = Canvas(160, 160)
    c.fill(c.rrect(2, 2, 158, 158, 36), P.INK, 0.8)
    raised(c, c.rrect(6, 6, 154, 154, 32), P.GREY if locked else P.BLUE, lip=10, top=6, height=60)
    return c.result()


def level_glow():
    c = Canvas(200, 200)
    ring = sub(c.rrect(16, 16, 184, 184, 42), c.rrect(24, 24, 176, 176, 34))
    c.glow(ring, P.GOLD, 8, 1.0)
    c.fill(ring, P.GOLD)
    return c.result()


# ---------------- skills (128, on a coloured badge) ----------------

def badge(c, color):
    c.fill(c.ellipse(64, 64, 63), P.INK, 0.8)
    return raised(c, c.ellipse(64, 64, 60), color, lip=7, sheen=0.25, top=4, height=50)


def mini_grid(c, x0, y0, cell, gap, skip=()):
    out = []
    for r in range(3):
        for k in range(3):
            if (r, k) in skip:
                continue
            x, y = x0 + k * (cell + gap), y0 + r * (cell + gap)
            out.append(c.rrect(x, y, x + cell, y + cell, 4))
    return union(*out)


def skill_rocket():
    c = Canvas(128, 128)
    badge(c, P.BLUE)
    effects.rocket_shape(c, 64, 58, 40)
    return c.result()


def skill_extra_balls():
    c = Canvas(128, 128)
    badge(c, "#1fb868")
    # Three balls, no number: the button's own badge carries the count.
    for (x, y) in ((42, 78), (86, 78), (64, 42)):
        c.fill(c.ellipse(x, y + 3, 21), P.INK, 0.3)
        c.fill(c.ellipse(x, y, 21), P.WHITE)
        c.fill(c.ellipse(x - 7, y - 7, 6), "#dfe6ff")
    return c.result()


def pill():
    """Badge under a skill button (stock or price), drawn as a nine-slice:
    dark fill, bright rim, fully round ends."""
    c = Canvas(96, 48)
    outer = c.rrect(1, 1, 95, 47, 23)
    c.fill(outer, P.INK, 0.9)
    c.fill(c.rrect(3, 3, 93, 45, 21), P.NAVY_RIM)
    inner = c.rrect(6, 6, 90, 42, 18)
    c.fill(inner, P.NAVY_DEEP)
    c.fill(inter(inner, c.vgrad(6, 24, 0.12, 0)), P.WHITE)
    return c.result()


def skill_move_up():
    c = Canvas(128, 128)
    badge(c, P.BRICK["purple"])
    row = union(*[c.rrect(22 + i * 29, 80, 48 + i * 29, 104, 5) for i in range(3)])
    c.fill(shift(row, 0, 3), P.INK, 0.4)
    c.fill(row, P.BRICK["yellow"])
    glyph(c, union(c.rrect(56, 40, 72, 72, 4), rounded(c.poly([(36, 44), (64, 14), (92, 44)]), 3)))
    return c.result()


def skill_remove(two):
    c = Canvas(128, 128)
    badge(c, P.ORANGE if not two else P.RED)
    skip = {(0, 1), (1, 1), (2, 1)}
    if two:
        skip |= {(2, 0), (2, 2)}
    cells = mini_grid(c, 26, 24, 22, 4, skip)
    c.fill(shift(cells, 0, 3), P.INK, 0.4)
    c.fill(cells, P.WHITE)
    flames = [c.rrect(55, 14, 73, 104, 9)]
    if two:
        flames.append(c.rrect(16, 76, 112, 94, 9))
    f = union(*flames)
    c.glow(f, "#ffe066", 4, 0.9)
    c.fill(f, "#ffe066")
    c.fill(erode(f, 5), "#fffbe8")
    return c.result()


def build():
    out = {
        "ui/star_on": star(True), "ui/star_off": star(False),
        "ui/bar_bg": bar_bg(), "ui/bar_fill": bar_fill(),
        "ui/circle": circle(), "ui/aim_dot": aim_dot(), "ui/ghost_ball": ghost_ball(),
        "ui/panel": panel(), "ui/pill": pill(),
        "ui/button_green": button(P.GREEN), "ui/button_blue": button(P.BLUE),
        "ui/button_red": button(P.RED), "ui/button_grey": button(P.GREY),
        "ui/button_round_blue": round_button(P.BLUE), "ui/button_round_green": round_button(P.GREEN),
        "ui/pause": icon_pause(), "ui/shop": icon_shop(), "ui/add_balls": icon_add_balls(),
        "ui/home": icon_home(), "ui/replay": icon_replay(), "ui/next": icon_next(),
        "ui/previous": icon_next(flip=True), "ui/close": icon_close(), "ui/video": icon_video(),
        "ui/brick_coin": brick_coin(), "ui/lock": icon_lock(),
        "ui/sound_on": icon_sound(True), "ui/sound_off": icon_sound(False),
        "ui/settings": icon_settings(), "ui/sign_in": icon_sign_in(), "ui/more_games": icon_more_games(),
        "ui/rate": icon_rate(), "ui/recall": icon_recall(), "ui/check": icon_check(),
        "ui/x2": icon_x2(), "ui/warning": icon_warning(), "ui/danger_line": danger_line(),
        "ui/complete": ribbon("LEVEL CLEAR!", P.GREEN), "ui/fail": ribbon("LEVEL FAILED", P.RED),
        "ui/level_button": level_button(False), "ui/level_button_locked": level_button(True),
        "ui/level_glow": level_glow(),
        "skills/rocket": skill_rocket(), "skills/extra_balls": skill_extra_balls(),
        "skills/move_up": skill_move_up(), "skills/remove_one": skill_remove(False),
        "skills/remove_two": skill_remove(True),
        # Shop item button backgrounds, by the shop's resource names.
        "Skin/using_bg": button(P.GREEN, 256, 96, 34),
        "Skin/have_ball_bg": button(P.BLUE, 256, 96, 34),
        "Skin/buy_ball_bg": button(P.ORANGE, 256, 96, 34),
        # Daily sign-in day tiles; the 02/more pair is the wide tile of days 7 and 10.
        "Skin/sign_day_bg_default": tile(200, 240, False),
        "Skin/sign_doday_bg01": tile(200, 240, True),
        "Skin/sign_more_bg_default": tile(420, 240, False),
        "Skin/sign_doday_bg02": tile(420, 240, True),
    }
    return out
