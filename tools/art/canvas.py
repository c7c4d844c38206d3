"""Supersampled drawing surface shared by every art module.

Everything is drawn at SS times the final size into greyscale masks, filled
with flat colours, then reduced with LANCZOS on premultiplied alpha so edges
stay clean on a transparent background (no dark fringes).
"""
import os

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
_font_cache = {}


def font(size, bold=True):
    key = (int(size), bold)
    if key not in _font_cache:
        name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
        _font_cache[key] = ImageFont.truetype(os.path.join(FONT_DIR, name), int(size))
    return _font_cache[key]


def rgba(c, a=1.0):
    """'#rrggbb' or (r, g, b[, a]) -> (r, g, b, a) with a in 0..255."""
    if isinstance(c, str):
        c = c.lstrip("#")
        r, g, b = int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)
        base_a = 255
    else:
        r, g, b = c[0], c[1], c[2]
        base_a = c[3] if len(c) > 3 else 255
    return (r, g, b, int(round(base_a * a)))


def mix(c1, c2, t):
    a, b = rgba(c1), rgba(c2)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def shade(c, t):
    """t < 0 darkens towards navy-black, t > 0 lightens towards white."""
    return mix(c, "#0b0f24", -t) if t < 0 else mix(c, "#ffffff", t)


class Canvas:
    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.W, self.H = w * ss, h * ss
        self.img = Image.new("RGBA", (self.W, self.H), (0, 0, 0, 0))

    # ---- masks (coordinates in final pixels) ----
    def S(self, v):
        return v * self.ss

    def blank(self):
        return Image.new("L", (self.W, self.H), 0)

    def _pts(self, pts):
        return [(x * self.ss, y * self.ss) for x, y in pts]

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        m = self.blank()
        ImageDraw.Draw(m).ellipse(
            [self.S(cx - rx), self.S(cy - ry), self.S(cx + rx), self.S(cy + ry)], fill=255)
        return m

    def ring(self, cx, cy, r, width):
        return sub(self.ellipse(cx, cy, r), self.ellipse(cx, cy, r - width))

    def rrect(self, x0, y0, x1, y1, r):
        m = self.blank()
        ImageDraw.Draw(m).rounded_rectangle(
            [self.S(x0), self.S(y0), self.S(x1), self.S(y1)], radius=self.S(r), fill=255)
        return m

    def rect(self, x0, y0, x1, y1):
        m = self.blank()
        ImageDraw.Draw(m).rectangle([self.S(x0), self.S(y0), self.S(x1), self.S(y1)], fill=255)
        return m

    def poly(self, pts):
        m = self.blank()
        ImageDraw.Draw(m).polygon(self._pts(pts), fill=255)
        return m

    def line(self, pts, width, round_caps=True):
        m = self.blank()
        d = ImageDraw.Draw(m)
        p = self._pts(pts)
        d.line(p, fill=255, width=int(self.S(width)), joint="curve")
        if round_caps:
            r = self.S(width) / 2
            for (x, y) in (p[0], p[-1]):
                d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def polyline_closed(self, pts, width):
        return self.line(list(pts) + [pts[0]], width)

    def arc(self, cx, cy, r, a0, a1, width, steps=64):
        """Arc by angles in degrees (0 = +x, counter-clockwise on screen)."""
        ang = np.radians(np.linspace(a0, a1, steps))
        pts = [(cx + r * np.cos(t), cy - r * np.sin(t)) for t in ang]
        return self.line(pts, width)

    def text(self, s, cx, cy, size, bold=True, anchor="mm", stroke=0):
        m = self.blank()
        ImageDraw.Draw(m).text((self.S(cx), self.S(cy)), s, fill=255,
                               font=font(self.S(size), bold), anchor=anchor,
                               stroke_width=int(self.S(stroke)), stroke_fill=255)
        return m

    def vgrad(self, y0, y1, a0=1.0, a1=0.0):
        """Mask that runs from a0 at y0 to a1 at y1 (clamped outside)."""
        ys = (np.arange(self.H) + 0.5) / self.ss
        t = np.clip((ys - y0) / max(1e-6, (y1 - y0)), 0, 1)
        col = (a0 + (a1 - a0) * t) * 255
        arr = np.repeat(col[:, None], self.W, axis=1)
        return Image.fromarray(arr.astype(np.uint8), "L")

    def radial(self, cx, cy, r, a0=1.0, a1=0.0, power=1.0):
        ys, xs = np.mgrid[0:self.H, 0:self.W].astype(np.float32)
        d = np.hypot((xs + 0.5) / self.ss - cx, (ys + 0.5) / self.ss - cy) / r
        t = np.clip(d, 0, 1) ** power
        arr = (a0 + (a1 - a0) * t) * 255
        return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "L")

    # ---- painting ----
    def fill(self, mask, color, alpha=1.0):
        c = rgba(color, alpha)
        layer = Image.new("RGBA", (self.W, self.H), c[:3] + (0,))
        a = mask if c[3] == 255 else mask.point(lambda v: v * c[3] // 255)
        layer.putalpha(a)
        self.img = Image.alpha_composite(self.img, layer)

    def glow(self, mask, color, radius, alpha=1.0):
        blurred = mask.filter(ImageFilter.GaussianBlur(self.S(radius)))
        self.fill(blurred, color, alpha)

    def paste(self, im, x, y, size=None):
        """Composite a finished (final-resolution) image, scaled up to canvas space."""
        if size is not None:
            im = im.resize(size, Image.LANCZOS)
        big = im.resize((im.width * self.ss, im.height * self.ss), Image.BICUBIC)
        layer = Image.new("RGBA", (self.W, self.H), (0, 0, 0, 0))
        layer.paste(big, (int(self.S(x)), int(self.S(y))))
        self.img = Image.alpha_composite(self.img, layer)

    def result(self):
        return downsample(self.img, (self.w, self.h))


# ---- mask algebra ----
def sub(a, b):
    return ImageChops.subtract(a, b)


def inter(a, b):
    return ImageChops.multiply(a, b)


def union(*ms):
    out = ms[0]
    for m in ms[1:]:
        out = ImageChops.lighter(out, m)
    return out


def shift(m, dx, dy, ss=SS):
    out = Image.new("L", m.size, 0)
    out.paste(m, (int(dx * ss), int(dy * ss)))
    return out


def rounded(m, r, ss=SS):
    """Round the corners of a hard mask by blur + threshold."""
    b = m.filter(ImageFilter.GaussianBlur(r * ss))
    return b.point(lambda v: 255 if v >= 128 else 0)


def erode(m, px, ss=SS):
    k = int(px * ss) * 2 + 1
    return m.filter(ImageFilter.MinFilter(k)) if k > 1 else m


def dilate(m, px, ss=SS):
    k = int(px * ss) * 2 + 1
    return m.filter(ImageFilter.MaxFilter(k)) if k > 1 else m


def rotate_mask(m, deg, cx, cy, ss=SS):
    return m.rotate(deg, resample=Image.BICUBIC, center=(cx * ss, cy * ss))


def downsample(img, size):
    """LANCZOS on premultiplied colour so transparent edges do not go dark."""
    a = np.asarray(img).astype(np.float32) / 255.0
    alpha = a[..., 3]
    chans = [a[..., i] * alpha for i in range(3)] + [alpha]
    out = []
    for c in chans:
        im = Image.fromarray(np.ascontiguousarray(c), "F").resize(size, Image.LANCZOS)
        out.append(np.asarray(im))
    al = np.clip(out[3], 0, 1)
    rgb = np.stack(out[:3], axis=-1)
    safe = np.where(al > 1e-4, al, 1.0)[..., None]
    rgb = np.clip(rgb / safe, 0, 1)
    res = np.dstack([rgb, al[..., None]])
    res = np.round(res * 255).astype(np.uint8)
    res[..., :3][al < 1e-4] = 0
    return Image.fromarray(res, "RGBA")


def save_png(img, path):
    """No metadata chunks, so the bytes only depend on the pixels."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, format="PNG", optimize=False, compress_level=9)


def field(c, fn):
    """Mask from a function of final-pixel coordinates (x, y arrays) -> 0..1."""
    ys, xs = np.mgrid[0:c.H, 0:c.W].astype(np.float32)
    v = fn((xs + 0.5) / c.ss, (ys + 0.5) / c.ss)
    return Image.fromarray((np.clip(v, 0, 1) * 255).astype(np.uint8), "L")
