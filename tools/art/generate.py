#!/usr/bin/python3
"""Rewrites every sprite under assets/sprites and every cue under assets/sounds.

Run with Debian's python (it has PIL and numpy):  /usr/bin/python3 tools/art/generate.py
The output depends only on this code: fixed seeds, no PNG metadata.
"""
import os
import shutil
import sys

sys.dont_write_bytecode = True    # keep tools/art free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

import bricks  # noqa: E402
import skins  # noqa: E402
import effects  # noqa: E402
import ui  # noqa: E402
import tutorial  # noqa: E402
from canvas import save_png  # noqa: E402
import sheet  # noqa: E402
import sounds  # noqa: E402
import icon  # noqa: E402

SPRITES = os.path.join(ROOT, "assets", "sprites")
SOUNDS = os.path.join(ROOT, "assets", "sounds")
REVIEW = os.path.join(ROOT, "build-art")
ICONS = os.path.join(ROOT, "packaging", "icons", "hicolor")


def main(args):
    """No argument: everything. 'sprites', 'sounds' or 'icons': only that part (quicker to iterate)."""
    if args and all(a in ("sprites", "sounds", "icons") for a in args):
        parts = set(args)
    else:
        parts = {"sprites", "sounds", "icons"}
    if "sprites" in parts:
        write_sprites()
    if "icons" in parts:
        write_icons()
    if "sounds" in parts:
        write_sounds()


def write_icons():
    shutil.rmtree(ICONS, ignore_errors=True)
    images = icon.build()
    for name, im in sorted(images.items()):
        save_png(im, os.path.join(ICONS, name + ".png"))
    print(f"{len(images)} icon sizes written to {ICONS}")


def write_sprites():
    sprites = {}
    sprites.update(bricks.build())
    sprites.update(skins.build())
    sprites.update(effects.build())
    sprites.update(ui.build())
    pages = tutorial.build(sprites)
    sprites.update(pages)
    # Start from empty folders so a renamed or dropped sprite leaves nothing behind.
    shutil.rmtree(SPRITES, ignore_errors=True)
    for name, im in sorted(sprites.items()):
        save_png(im, os.path.join(SPRITES, name + ".png"))
    os.makedirs(REVIEW, exist_ok=True)
    save_png(sheet.contact_sheet({k: v for k, v in sprites.items() if k not in pages}), os.path.join(REVIEW, "contact_sheet.png"))
    save_png(sheet.pages_sheet(pages), os.path.join(REVIEW, "tutorial_sheet.png"))
    names = [n for n, _ in skins.SKINS]
    save_png(sheet.sizes_strip(sprites, names, (64, 48, 32)), os.path.join(REVIEW, "skins_small.png"))
    print(f"{len(sprites)} sprites written to {SPRITES}")


def write_sounds():
    shutil.rmtree(SOUNDS, ignore_errors=True)
    for name, secs, peak in sounds.build(SOUNDS):
        print(f"  {name + '.wav':22s} {secs * 1000:6.0f} ms   peak {peak:6.2f} dBFS")
    print(f"{len(sounds.CUES)} sounds written to {SOUNDS}")


if __name__ == "__main__":
    main(sys.argv[1:])
