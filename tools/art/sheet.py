"""Contact sheet: every sprite on the play-screen navy, labelled, for review only."""
from PIL import Image, ImageDraw

from canvas import font
import palette as P

TILE = 150


def contact_sheet(sprites, cols=10):
    names = sorted(sprites)
    rows = (len(names) + cols - 1) // cols
    sheet = Image.new("RGBA", (cols * TILE, rows * (TILE + 18)), P.NAVY)
    d = ImageDraw.Draw(sheet)
    f = font(11, bold=False)
    for i, name in enumerate(names):
        im = sprites[name]
        x, y = (i % cols) * TILE, (i // cols) * (TILE + 18)
        scale = min((TILE - 12) / im.width, (TILE - 12) / im.height, 1.0)
        th = im.resize((max(1, int(im.width * scale)), max(1, int(im.height * scale))), Image.LANCZOS)
        sheet.alpha_composite(th, (x + (TILE - th.width) // 2, y + (TILE - th.height) // 2))
        d.text((x + TILE // 2, y + TILE + 8), name[-26:], fill="#c8d0ff", font=f, anchor="mm")
    return sheet


def pages_sheet(pages, scale=0.3):
    ims = [pages[k] for k in sorted(pages)]
    w, h = int(ims[0].width * scale), int(ims[0].height * scale)
    sheet = Image.new("RGBA", (5 * (w + 10) + 10, 2 * (h + 10) + 10), "#000000")
    for i, im in enumerate(ims):
        th = im.resize((w, h), Image.LANCZOS)
        sheet.alpha_composite(th, (10 + (i % 5) * (w + 10), 10 + (i // 5) * (h + 10)))
    return sheet


def sizes_strip(sprites, names, sizes=(48, 32)):
    """The skins at phone size, to check they stay recognisable."""
    sheet = Image.new("RGBA", (len(names) * 80 + 10, sum(sizes) + 10 * len(sizes) + 10), P.NAVY)
    for i, n in enumerate(names):
        y = 10
        for s in sizes:
            th = sprites[n].resize((s, s), Image.LANCZOS)
            sheet.alpha_composite(th, (10 + i * 80 + (70 - s) // 2, y))
            y += s + 10
    return sheet
