#!/usr/bin/env python3
"""Draws the sample content's pictures: the launch images (two gold rings on
a warm gradient with a ribbon beneath, laid out for a landscape game) and
the pictures of the first screen (its background, the button's three
states, the dialog's panel and the dialog button's three states).

Launch images are stored portrait, as the device's screen is; the shell
turns them a quarter anticlockwise for a landscape game. So each picture is
drawn landscape and stored turned a quarter clockwise.

    tools/make-splash.py [content folder]   (default: content/ beside tools/)

writes Default.png (960 x 640 shown, 640 x 960 stored),
Default-568h.png (1136 x 640 shown, 640 x 1136 stored) and, under
assets/images/, background.png (1136 x 640), button_up.png,
button_down.png, button_over.png (240 x 72), dialog.png (440 x 240),
ok_up.png, ok_down.png and ok_over.png (140 x 56). Only the standard
library is used, and the output is the same on every run.
"""
import math
import os
import struct
import sys
import zlib

# The shared command line lives beside this file; no compiled copy is left
# in tools/.
sys.dont_write_bytecode = True
from content_args import content_folder  # noqa: E402


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def draw_landscape(width, height):
    """The picture as shown: rows of (r, g, b) tuples, top-down."""
    top, bottom = (255, 248, 240), (246, 214, 222)
    gold, shade = (214, 170, 64), (168, 124, 40)
    ribbon = (190, 72, 102)
    cx, cy = width / 2.0, height * 0.44
    radius = height * 0.2
    thickness = height * 0.035
    centres = ((cx - radius * 0.62, cy), (cx + radius * 0.62, cy))
    band_top, band_bottom = height * 0.78, height * 0.84
    rows = []
    for y in range(height):
        base = lerp(top, bottom, y / (height - 1))
        row = []
        for x in range(width):
            colour = base
            if band_top <= y < band_bottom and width * 0.2 <= x < width * 0.8:
                colour = ribbon
            for i, (rx, ry) in enumerate(centres):
                d = math.hypot(x + 0.5 - rx, y + 0.5 - ry)
                if abs(d - radius) <= thickness:
                    # Light from the top left: the lower right of each ring is darker.
                    t = max(0.0, min(1.0, ((x - rx) + (y - ry)) / (2 * radius) + 0.5))
                    colour = lerp(gold, shade, t)
            row.append(colour)
        rows.append(row)
    return rows


def turn_clockwise(rows):
    """A quarter turn clockwise: the shown picture's left edge becomes the top."""
    height, width = len(rows), len(rows[0])
    return [[rows[height - 1 - r][c] for r in range(height)] for c in range(width)]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)


def draw_background(width, height):
    """The first screen's backdrop: the launch image's gradient, a ribbon
    across the top and a pale band where the button sits."""
    top, bottom = (255, 248, 240), (246, 214, 222)
    ribbon, band = (190, 72, 102), (252, 236, 226)
    rows = []
    for y in range(height):
        base = lerp(top, bottom, y / (height - 1))
        row = []
        for x in range(width):
            colour = base
            if height * 0.04 <= y < height * 0.06:
                colour = ribbon
            elif height * 0.44 <= y < height * 0.70:
                colour = lerp(base, band, 0.7)
            row.append(colour)
        rows.append(row)
    return rows


def draw_panel(width, height, face, edge, light, border):
    """A plate with a border of `border` pixels and a lighter upper half."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if min(x, y, width - 1 - x, height - 1 - y) < border:
                row.append(edge)
            elif y < height / 2:
                row.append(light)
            else:
                row.append(face)
        rows.append(row)
    return rows


# The button states: face, edge and highlight colours.
BUTTON_STATES = (
    ("up", (190, 72, 102), (120, 36, 60), (214, 110, 136)),
    ("down", (120, 36, 60), (80, 20, 40), (140, 52, 78)),
    ("over", (214, 110, 136), (120, 36, 60), (232, 150, 170)),
)


def main():
    content = content_folder(__doc__)
    for name, (width, height) in (("Default.png", (960, 640)), ("Default-568h.png", (1136, 640))):
        path = os.path.join(content, name)
        write_png(path, turn_clockwise(draw_landscape(width, height)))
        print("wrote", path)
    images = os.path.join(content, "assets", "images")
    os.makedirs(images, exist_ok=True)
    pictures = [("background.png", draw_background(1136, 640)),
                ("dialog.png", draw_panel(440, 240, (255, 250, 244), (168, 124, 40), (255, 253, 250), 6))]
    for state, face, edge, light in BUTTON_STATES:
        pictures.append(("button_%s.png" % state, draw_panel(240, 72, face, edge, light, 4)))
        pictures.append(("ok_%s.png" % state, draw_panel(140, 56, face, edge, light, 3)))
    for name, rows in pictures:
        path = os.path.join(images, name)
        write_png(path, rows)
        print("wrote", path)


if __name__ == "__main__":
    main()
