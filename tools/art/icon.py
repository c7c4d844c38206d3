"""The game's desktop icon: a navy tile with three numbered bricks, a ball and its
dotted aim line, drawn once at 512 px and reduced to every hicolor size."""
from canvas import Canvas, downsample, shade
import palette as P

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
BIG = 512


def draw():
    c = Canvas(BIG, BIG)
    tile = c.rrect(16, 16, BIG - 16, BIG - 16, 96)
    c.fill(tile, P.NAVY_RIM)
    inner = c.rrect(32, 32, BIG - 32, BIG - 32, 82)
    c.fill(inner, P.NAVY)
    c.fill(c.vgrad(32, 260, 0.10, 0.0), P.WHITE)
    # Three bricks across the top, big enough to read at 32 px.
    bricks = [(64, "red", "3"), (200, "blue", "7"), (336, "green", "2")]
    for x, name, number in bricks:
        color = P.BRICK[name]
        c.fill(c.rrect(x, 84, x + 112, 196, 22), shade(color, -0.45))
        c.fill(c.rrect(x, 84, x + 112, 188, 22), color)
        c.fill(c.text(number, x + 56, 138, 72), P.NUMBER_INK)
    # The aim line rises from the ball towards the middle brick.
    for i in range(5):
        t = (i + 1) / 6
        c.fill(c.ellipse(256 + (300 - 256) * t, 408 + (228 - 408) * t, 11), P.WHITE, 0.85)
    c.glow(c.ellipse(256, 420, 40), P.GOLD, 14, 0.6)
    c.fill(c.ellipse(256, 420, 38), P.WHITE)
    c.fill(c.ellipse(244, 406, 12), P.CREAM)
    return c.result()


def build():
    """name -> image for every size, named as the hicolor folders want them."""
    big = draw()
    return {f"{n}x{n}/apps/brickvolley": (big if n == BIG else downsample(big, (n, n))) for n in SIZES}
