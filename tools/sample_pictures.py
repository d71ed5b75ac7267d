"""The drawings of the sample content's pictures, used by
tools/make-sample-level.py: people, tables and courses, backdrops and icons,
each drawn by code here with Pillow.

A picture is asked for by its asset name (under assets/, without ".png"),
its size, its key colour and its kind ("box" or "disc"). Tests read many
pictures back by their colour, so every drawing keeps its key colour as a
large solid area over the picture's middle (a figure's dress or jacket, a
table's cloth, a panel's face) and puts its details around it. A name with
no drawing of its own gets a plain panel ("box") or a plate ("disc") in its
key colour.

Drawings are made at four times the size and reduced by averaging, which
smooths the edges and leaves every pixel inside a solid area exactly its
colour. The output is the same on every run.
"""
import fnmatch
import math

from PIL import Image, ImageDraw

SUPERSAMPLE = 4


class Sketch:
    """What a picture is asked to be: its size, key colour and kind."""

    def __init__(self, w, h, rgb, kind):
        self.w, self.h, self.rgb, self.kind = w, h, rgb, kind


def rgba(colour, alpha=255):
    if isinstance(colour, int):
        return ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, alpha)
    if len(colour) == 3:
        return tuple(colour) + (alpha,)
    return tuple(colour)


def mix(a, b, t):
    """Colour a moved a share t towards colour b (0xRRGGBB ints)."""
    ca, cb = rgba(a), rgba(b)
    r, g, bl = (int(round(ca[i] + (cb[i] - ca[i]) * t)) for i in range(3))
    return r << 16 | g << 8 | bl


def darker(c, t=0.35):
    return mix(c, 0x000000, t)


def lighter(c, t=0.4):
    return mix(c, 0xFFFFFF, t)


class Pen:
    """Draws in picture coordinates on a canvas four times as large."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.image = Image.new("RGBA", (w * SUPERSAMPLE, h * SUPERSAMPLE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _pts(points):
        return [(x * SUPERSAMPLE, y * SUPERSAMPLE) for x, y in points]

    @staticmethod
    def _box(x0, y0, x1, y1):
        return [x0 * SUPERSAMPLE, y0 * SUPERSAMPLE, x1 * SUPERSAMPLE - 1, y1 * SUPERSAMPLE - 1]

    @staticmethod
    def _width(width):
        return max(1, int(round(width * SUPERSAMPLE)))

    def ellipse(self, x0, y0, x1, y1, fill=None, line=None, width=1.0):
        self.draw.ellipse(self._box(x0, y0, x1, y1), fill=rgba(fill) if fill is not None else None,
                          outline=rgba(line) if line is not None else None,
                          width=self._width(width) if line is not None else 0)

    def circle(self, x, y, r, fill=None, line=None, width=1.0):
        self.ellipse(x - r, y - r, x + r, y + r, fill, line, width)

    def rect(self, x0, y0, x1, y1, fill=None, line=None, width=1.0, radius=0.0):
        box = self._box(x0, y0, x1, y1)
        kw = {"fill": rgba(fill) if fill is not None else None,
              "outline": rgba(line) if line is not None else None,
              "width": self._width(width) if line is not None else 0}
        if radius > 0:
            self.draw.rounded_rectangle(box, radius=radius * SUPERSAMPLE, **kw)
        else:
            self.draw.rectangle(box, **kw)

    def poly(self, points, fill=None, line=None, width=1.0):
        self.draw.polygon(self._pts(points), fill=rgba(fill) if fill is not None else None)
        if line is not None:
            pts = self._pts(points)
            self.draw.line(pts + pts[:1], fill=rgba(line), width=self._width(width), joint="curve")

    def line(self, points, colour, width=1.0):
        self.draw.line(self._pts(points), fill=rgba(colour), width=self._width(width), joint="curve")

    def arc(self, x0, y0, x1, y1, start, end, colour, width=1.0):
        self.draw.arc(self._box(x0, y0, x1, y1), start, end, fill=rgba(colour), width=self._width(width))

    def chord(self, x0, y0, x1, y1, start, end, fill):
        self.draw.chord(self._box(x0, y0, x1, y1), start, end, fill=rgba(fill))

    def pie(self, x0, y0, x1, y1, start, end, fill):
        self.draw.pieslice(self._box(x0, y0, x1, y1), start, end, fill=rgba(fill))

    def star(self, cx, cy, r_out, r_in, fill, line=None, width=1.0, points=5, turn=-90.0):
        pts = []
        for i in range(points * 2):
            r = r_out if i % 2 == 0 else r_in
            a = math.radians(turn + i * 180.0 / points)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.poly(pts, fill, line, width)

    def heart(self, cx, cy, size, fill, line=None, width=1.0):
        """A heart whose widest part is `size` across, centred on (cx, cy)."""
        pts = []
        for i in range(72):
            t = 2 * math.pi * i / 72
            x = 16 * math.sin(t) ** 3
            y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
            pts.append((cx + x * size / 34.0, cy - (y + 2.5) * size / 34.0))
        self.poly(pts, fill, line, width)

    def result(self):
        return self.image.resize((self.w, self.h), Image.BOX)


# ---------------------------------------------------------------- shared parts

def panel(p, x0, y0, x1, y1, face, radius=None, edge=None, frame=None):
    """A rounded panel: a darker rim, a lighter inner line at its top and the
    face in its colour over everything else."""
    w, h = x1 - x0, y1 - y0
    r = radius if radius is not None else max(2.0, min(w, h) * 0.08)
    rim = edge if edge is not None else darker(face, 0.45)
    p.rect(x0, y0, x1, y1, rim, radius=r)
    band = max(1.0, min(w, h) * 0.025)
    p.rect(x0 + band, y0 + band, x1 - band, y1 - band, frame if frame is not None else lighter(face, 0.45),
           radius=max(1.0, r - band))
    p.rect(x0 + 2 * band, y0 + 2 * band, x1 - band, y1 - band, darker(face, 0.12), radius=max(1.0, r - band))
    p.rect(x0 + 2 * band, y0 + 2 * band, x1 - 2 * band, y1 - 2 * band, face, radius=max(1.0, r - 2 * band))


def plate_disc(p, s):
    """A disc: a rim a shade darker around a face of the key colour."""
    rim = max(1.0, min(s.w, s.h) * 0.06)
    p.ellipse(0, 0, s.w, s.h, darker(s.rgb, 0.4))
    p.ellipse(rim * 0.7, rim * 0.7, s.w - rim * 0.7, s.h - rim * 0.7, lighter(s.rgb, 0.35))
    p.ellipse(rim, rim * 1.5, s.w - rim, s.h - rim, s.rgb)


def plain(p, s, frame, name):
    if s.kind == "disc":
        plate_disc(p, s)
    else:
        panel(p, 0, 0, s.w, s.h, s.rgb)


# ---------------------------------------------------------------- people

SKINS = [0xF2C9A8, 0xD9A07A, 0x9A6440, 0xF5D5BE, 0xB87A52]
HAIRS = [0x4A2A14, 0xE8C15A, 0x1E1A18, 0xA0461E, 0x8A8A8A, 0x6A3E20]


def face(p, cx, cy, hw, hh, skin, facing="front", mouth="smile", brows=None, glasses=False, cheeks=True):
    """Eyes, mouth and cheeks on a head of width hw and height hh."""
    if facing == "back":
        return
    eye_r = max(0.55, hw * 0.07)
    ink = 0x2A1E1E
    shift = {"front": 0.0, "left": -0.16, "right": 0.16}[facing]
    ex = [cx + hw * (shift - 0.2), cx + hw * (shift + 0.2)]
    if facing != "front":
        ex = [cx + hw * (shift - 0.13 if facing == "left" else shift + 0.13)]
    ey = cy - hh * 0.02
    for x in ex:
        p.circle(x, ey, eye_r, ink)
    if brows == "cross":
        for x, s in zip(ex, (1, -1) if len(ex) == 2 else (1,)):
            p.line([(x - eye_r * 2.2, ey - eye_r * (2.6 + 1.2 * s)), (x + eye_r * 2.2, ey - eye_r * (2.6 - 1.2 * s))],
                   ink, max(0.5, eye_r * 0.9))
    if glasses:
        for x in ex:
            p.circle(x, ey, eye_r * 2.3, 0x202020)
        p.line([(ex[0], ey), (ex[-1], ey)], 0x202020, max(0.5, eye_r * 0.8))
    if cheeks and hw >= 14:
        for x in ex:
            p.circle(x + (x - cx) * 0.25, ey + hh * 0.16, eye_r * 1.4, mix(skin, 0xFF6070, 0.35))
    mx = cx + hw * shift * 0.8
    my = cy + hh * 0.22
    mw = hw * 0.22
    lw = max(0.5, hw * 0.05)
    red = 0xA0283C
    if mouth == "smile":
        p.arc(mx - mw, my - mw * 0.9, mx + mw, my + mw * 0.5, 20, 160, red, lw)
    elif mouth == "grin":
        p.chord(mx - mw * 1.2, my - mw, mx + mw * 1.2, my + mw * 0.8, 0, 180, red)
    elif mouth == "frown":
        p.arc(mx - mw, my, mx + mw, my + mw * 1.4, 200, 340, red, lw)
    elif mouth == "open":
        p.ellipse(mx - mw * 0.55, my - mw * 0.45, mx + mw * 0.55, my + mw * 0.55, red)
    elif mouth == "yawn":
        p.ellipse(mx - mw * 0.7, my - mw * 0.7, mx + mw * 0.7, my + mw * 0.9, red)
    else:
        p.line([(mx - mw * 0.8, my), (mx + mw * 0.8, my)], red, lw)


def head(p, cx, top, hw, hh, skin, hair, style="short", facing="front", mouth="smile", brows=None,
         glasses=False, hat=None, tiara=False):
    """A head: long hair falls behind it, the face over that, the hair's
    crown over the face, then the face's features and headwear."""
    cy = top + hh / 2
    if style in ("long", "bun", "curls") or facing == "back":
        if style == "curls":
            for k in range(7):
                a = math.pi * (0.9 + k * 0.2)
                p.circle(cx + math.cos(a) * hw * 0.5, cy + math.sin(a) * hh * 0.48, hw * 0.22, hair)
    p.ellipse(cx - hw / 2, top, cx + hw / 2, top + hh, skin, darker(skin, 0.3), max(0.5, hw * 0.03))
    if facing == "back":
        p.ellipse(cx - hw / 2, top, cx + hw / 2, top + hh * 0.95, hair)
    elif style != "bald":
        p.chord(cx - hw * 0.53, top - hh * 0.04, cx + hw * 0.53, top + hh * 0.72, 180, 360, hair)
        if style in ("short", "curls"):
            p.pie(cx - hw * 0.55, top - hh * 0.02, cx + hw * 0.1, top + hh * 0.55, 180, 270, hair)
        if style == "long":
            p.rect(cx - hw * 0.55, top + hh * 0.3, cx - hw * 0.38, top + hh * 1.05, hair)
            p.rect(cx + hw * 0.38, top + hh * 0.3, cx + hw * 0.55, top + hh * 1.05, hair)
    if style == "bun":
        p.circle(cx, top - hh * 0.05, hw * 0.24, hair, darker(hair, 0.3), max(0.5, hw * 0.03))
    face(p, cx, cy + hh * 0.05, hw, hh, skin, facing, mouth, brows, glasses)
    if hat == "toque":
        p.rect(cx - hw * 0.42, top - hh * 0.1, cx + hw * 0.42, top + hh * 0.2, 0xFFFFFF, 0xB4B4B4, 0.6)
        for k in (-1, 0, 1):
            p.circle(cx + k * hw * 0.3, top - hh * 0.22, hw * 0.28, 0xFFFFFF, 0xB4B4B4, 0.6)
        p.rect(cx - hw * 0.4, top - hh * 0.2, cx + hw * 0.4, top + hh * 0.18, 0xFFFFFF)
    elif hat == "cap":
        p.rect(cx - hw * 0.45, top - hh * 0.06, cx + hw * 0.45, top + hh * 0.14, 0xFFFFFF, 0xC8C8C8, 0.6,
               radius=hw * 0.08)
    elif hat == "headphones":
        p.arc(cx - hw * 0.62, top - hh * 0.1, cx + hw * 0.62, top + hh * 0.9, 180, 360, 0x202020, max(1, hw * 0.1))
        for s in (-1, 1):
            p.ellipse(cx + s * hw * 0.58 - hw * 0.14, cy - hh * 0.05, cx + s * hw * 0.58 + hw * 0.14,
                      cy + hh * 0.28, 0x282828)
    elif hat == "bowler":
        p.ellipse(cx - hw * 0.7, top + hh * 0.08, cx + hw * 0.7, top + hh * 0.22, 0x1E1E1E)
        p.chord(cx - hw * 0.45, top - hh * 0.3, cx + hw * 0.45, top + hh * 0.4, 180, 360, 0x1E1E1E)
    elif hat == "widebrim":
        # A black hat with a brim wider than the head and a dark red band.
        p.ellipse(cx - hw * 0.85, top + hh * 0.04, cx + hw * 0.85, top + hh * 0.26, 0x1E1E1E)
        p.chord(cx - hw * 0.45, top - hh * 0.32, cx + hw * 0.45, top + hh * 0.36, 180, 360, 0x1E1E1E)
        p.rect(cx - hw * 0.45, top + hh * 0.0, cx + hw * 0.45, top + hh * 0.08, 0x8C1E2D)
    if tiara:
        p.star(cx, top + hh * 0.02, hw * 0.16, hw * 0.07, 0xFFE08A, 0xC8A040, 0.4)


def figure(p, x0, y0, w, h, body, frame=0, dress=True, skin=SKINS[0], hair=HAIRS[0], style="short",
           facing="front", arms="down", veil=False, shirt=None, tie=None, bowtie=None, mouth="smile",
           brows=None, glasses=False, hat=None, tray=0, bouquet=None, collar=None, flower=None, tiara=False,
           hem=None, legs=None):
    """A standing person in the box (x0, y0, w, h), feet at its bottom.

    The dress or jacket is of the colour `body` and covers the middle of the
    box and, for a dress, the most of its lower half: tests find a figure by
    that colour there."""
    X = lambda f: x0 + f * w
    Y = lambda f: y0 + f * h
    cx = X(0.5)
    hh = 0.2 * h
    hw = min(0.5 * w, hh * 0.86)
    top = Y(0.015)
    ys = top + hh * 0.95
    edge = darker(body, 0.4)
    lw = max(0.5, w * 0.02)
    step = 0.015 * h if frame % 2 else 0.0

    if veil:
        p.poly([(cx - hw * 0.5, top + hh * 0.1), (cx + hw * 0.5, top + hh * 0.1), (X(0.99), Y(0.66)),
                (X(0.01), Y(0.66))], 0xFBFBFF, 0xD2D2E6, lw)
    if style == "long":
        # Long hair falls behind the shoulders: drawn before the body.
        p.rect(cx - hw * 0.6, top + hh * 0.1, cx + hw * 0.6, top + hh * (1.6 if facing == "back" else 1.3), hair,
               radius=hw * 0.3)

    # Legs and shoes.
    shoe = 0x3A2A2A if not veil else 0xF0F0F8
    if dress:
        for s in (-1, 1):
            lift = step if s < 0 else 0
            p.rect(cx + s * w * 0.12 - w * 0.045, Y(0.88), cx + s * w * 0.12 + w * 0.045, Y(0.97) - lift,
                   legs if legs is not None else skin)
            p.ellipse(cx + s * w * 0.12 - w * 0.09, Y(0.945) - lift, cx + s * w * 0.12 + w * 0.09, Y(1.0) - lift,
                      shoe)
    else:
        trousers = body if legs is None else legs
        p.poly([(X(0.26), Y(0.55)), (X(0.74), Y(0.55)), (X(0.73), Y(0.955)), (X(0.52), Y(0.955)),
                (X(0.5), Y(0.74)), (X(0.48), Y(0.955)), (X(0.27), Y(0.955))], trousers, darker(trousers, 0.4), lw)
        for s in (-1, 1):
            lift = step if s < 0 else 0
            p.ellipse(cx + s * w * 0.13 - w * 0.14, Y(0.94) - lift, cx + s * w * 0.13 + w * 0.14, Y(1.0) - lift,
                      0x1E1A1A)

    # Arms: sleeves of the body's colour and hands.
    swing = (0.02 if frame % 2 else -0.02) * h
    poses = {
        "down": [(-1, (0.13, 0.52 + swing / h)), (1, (0.87, 0.52 - swing / h))],
        "up": [(-1, (0.08, 0.03)), (1, (0.92, 0.03))],
        "wave": [(-1, (0.13, 0.52)), (1, (0.94, 0.06 if frame % 2 else 0.12))],
        "hip": [(-1, (0.2, 0.45)), (1, (0.8, 0.45))],
        "head": [(-1, (0.13, 0.52)), (1, (0.66, 0.03 if frame % 2 else 0.06))],
        "mouth": [(-1, (0.13, 0.52)), (1, (0.56, 0.17))],
        "front": [(-1, (0.2, 0.36)), (1, (0.8, 0.36))],
        "tray1": [(-1, (0.13, 0.52 + swing / h)), (1, (0.9, 0.3))],
        "tray2": [(-1, (0.1, 0.3)), (1, (0.9, 0.3))],
    }
    pose = poses["tray2" if tray == 2 else "tray1" if tray == 1 else arms]
    sleeve = max(1.2, w * 0.13)
    for s, (hx, hy) in pose:
        sx, sy = cx + s * w * 0.25, ys + h * 0.03
        ex, ey = X(hx), Y(hy)
        p.line([(sx, sy), (ex, ey)], edge, sleeve + lw * 2)
        p.line([(sx, sy), (ex, ey)], body, sleeve)
        p.circle(ex, ey, w * 0.07, skin, darker(skin, 0.3), lw * 0.6)

    # Torso and skirt or jacket.
    if dress:
        bottom = Y(0.91)
        p.poly([(cx - w * 0.2, Y(0.44)), (cx + w * 0.2, Y(0.44)), (X(0.97), bottom), (X(0.03), bottom)], body, edge,
               lw)
        p.poly([(cx - w * 0.28, ys), (cx + w * 0.28, ys), (cx + w * 0.2, Y(0.47)), (cx - w * 0.2, Y(0.47))], body)
        if hem is not None:
            p.line([(X(0.05), bottom - h * 0.02), (X(0.95), bottom - h * 0.02)], hem, max(0.6, h * 0.012))
    else:
        p.poly([(cx - w * 0.3, ys), (cx + w * 0.3, ys), (cx + w * 0.28, Y(0.6)), (cx - w * 0.28, Y(0.6))], body,
               edge, lw)
    for s in (-1, 1):
        p.circle(cx + s * w * 0.24, ys + h * 0.035, w * 0.1, body)

    # Neck and neckline.
    p.rect(cx - hw * 0.2, top + hh * 0.8, cx + hw * 0.2, ys + h * 0.01, skin)
    if shirt is not None:
        p.poly([(cx - w * 0.13, ys - h * 0.005), (cx + w * 0.13, ys - h * 0.005), (cx, Y(0.4))], shirt)
        p.line([(cx - w * 0.13, ys), (cx, Y(0.4))], edge, lw)
        p.line([(cx + w * 0.13, ys), (cx, Y(0.4))], edge, lw)
        if tie is not None:
            p.poly([(cx - w * 0.035, ys + h * 0.01), (cx + w * 0.035, ys + h * 0.01), (cx + w * 0.05, Y(0.34)),
                    (cx, Y(0.38)), (cx - w * 0.05, Y(0.34))], tie)
        if bowtie is not None:
            by = ys + h * 0.015
            p.poly([(cx, by), (cx - w * 0.1, by - h * 0.018), (cx - w * 0.1, by + h * 0.018)], bowtie)
            p.poly([(cx, by), (cx + w * 0.1, by - h * 0.018), (cx + w * 0.1, by + h * 0.018)], bowtie)
    else:
        p.poly([(cx - w * 0.12, ys - h * 0.005), (cx + w * 0.12, ys - h * 0.005), (cx, ys + h * 0.06)], skin)
    if collar is not None:
        p.poly([(cx - w * 0.16, ys - h * 0.01), (cx, ys + h * 0.045), (cx - w * 0.02, ys + h * 0.065),
                (cx - w * 0.2, ys + h * 0.02)], collar)
        p.poly([(cx + w * 0.16, ys - h * 0.01), (cx, ys + h * 0.045), (cx + w * 0.02, ys + h * 0.065),
                (cx + w * 0.2, ys + h * 0.02)], collar)
    if flower is not None:
        p.circle(cx - w * 0.19, ys + h * 0.07, max(0.8, w * 0.055), flower)

    head(p, cx, top, hw, hh, skin, hair, style, facing, mouth, brows, glasses, hat, tiara)

    # What the hands hold.
    if tray:
        for s, (hx, hy) in pose:
            if tray == 1 and s < 0:
                continue
            tx, ty = X(hx), Y(hy) - h * 0.02
            p.ellipse(tx - w * 0.2, ty - h * 0.015, tx + w * 0.2, ty + h * 0.015, 0xC0C0C8, 0x787880, lw * 0.6)
            p.ellipse(tx - w * 0.11, ty - h * 0.035, tx + w * 0.11, ty - h * 0.005, 0xFFFFFF, 0xA0A0A0, lw * 0.5)
            p.circle(tx, ty - h * 0.03, w * 0.05, 0xE6A03C)
    if bouquet is not None:
        bx, by = X(pose[0][1][0]), Y(pose[0][1][1])
        p.circle(bx, by + h * 0.01, w * 0.06, 0x3C8C3C)
        for k in range(5):
            a = 2 * math.pi * k / 5
            p.circle(bx + math.cos(a) * w * 0.06, by - h * 0.015 + math.sin(a) * w * 0.05, w * 0.05, bouquet)


# The guests: a dress or a suit in the guest type's colour, the types told
# apart by hair and skin as well. No guest wears a hat or glasses: those are
# the wedding crashers' marks (CRASHER_LOOKS).
GUEST_LOOKS = [
    dict(dress=True, skin=SKINS[0], hair=HAIRS[0], style="long", collar=None),
    dict(dress=False, skin=SKINS[1], hair=HAIRS[2], style="short", shirt=0xFFFFFF, tie=0x283C78),
    dict(dress=True, skin=SKINS[3], hair=HAIRS[1], style="bun"),
    dict(dress=False, skin=SKINS[2], hair=HAIRS[4], style="short", shirt=0xFFFFFF, tie=0xB4283C),
]


# The wedding crashers (guest types 19 and 20) come in line with the guests
# and ask for a seat as they do, so each wears what no guest does: dark
# glasses over the eyes and a black hat, on the head, which shows above a
# table as well as in the line.
CRASHER_LOOKS = {
    19: dict(dress=False, skin=SKINS[3], hair=HAIRS[2], style="short", shirt=0xF0F0F0, tie=0x101010,
             glasses=True, hat="bowler", mouth="line"),
    20: dict(dress=True, skin=SKINS[4], hair=HAIRS[3], style="curls", glasses=True, hat="widebrim",
             mouth="line"),
}


# The man who comes alone to the later weddings (guest type 9), whom the
# planner's love match pairs with another guest: a suit of his own colour, a
# red bow tie and a red flower in his buttonhole, which no other guest wears.
SUITOR_LOOKS = {
    9: dict(dress=False, skin=SKINS[1], hair=HAIRS[5], style="short", shirt=0xFFFFFF, bowtie=0xC8143C,
            flower=0xE6143C),
}


# The guests with a problem only the planner fixes, each of a type of its
# own: the bridesmaid (type 6) in lilac with a flower, who may turn rowdy;
# the grey-haired uncle (type 15) in a grey suit with a bow tie, who may
# nod off and want a coffee; the aunt (type 16) in plum with a white collar
# and her hair in a bun, who may weep and want a tissue.
PROBLEM_GUEST_LOOKS = {
    6: dict(dress=True, skin=SKINS[4], hair=HAIRS[3], style="curls", flower=0xFFFFFF, hem=0xFFFFFF),
    15: dict(dress=False, skin=SKINS[0], hair=HAIRS[4], style="short", shirt=0xFFFFFF, bowtie=0x1E1E1E),
    16: dict(dress=True, skin=SKINS[3], hair=HAIRS[4], style="bun", collar=0xFFFFFF),
}
# Each one's problem, drawn as its special state (the picture the guest
# shows while the problem lasts): what the problem does to the figure, then
# what is drawn around its head.
PROBLEM_POSES = {
    6: dict(arms="up", mouth="open"),
    15: dict(mouth="yawn", arms="head"),
    16: dict(mouth="frown", arms="mouth"),
}


def problem_marks(p, s, frame, t):
    """Around the head of a figure in the box (0, 0, s.w, s.h): floating
    Zs for the sleepy uncle (and his eyes shut), tears and a tissue for the
    weeping aunt, music notes for the rowdy bridesmaid. The marks move a
    little from frame to frame."""
    w, h = s.w, s.h
    hh = 0.2 * h
    hw = min(0.5 * w, hh * 0.86)
    top = 0.015 * h
    cx = 0.5 * w
    ey = top + hh / 2 + hh * 0.05 - hh * 0.02
    ex = [cx - hw * 0.2, cx + hw * 0.2]
    eye_r = max(0.55, hw * 0.07)
    skin = PROBLEM_GUEST_LOOKS[t]["skin"]
    ink = 0x2A1E1E
    bob = h * 0.02 if frame % 2 else 0.0
    if t == 15:
        for x in ex:
            p.circle(x, ey, eye_r * 1.3, skin)
            p.line([(x - eye_r * 1.6, ey), (x + eye_r * 1.6, ey)], ink, max(0.6, eye_r * 0.8))
        blue = 0x2850B4
        for k, size in enumerate((0.07, 0.1, 0.13)):
            # Rising up and out on the left, clear of the hand at his head.
            zs = w * size
            zx, zy = cx - hw * 0.6 - zs - k * w * 0.09, top + hh * (0.9 - 0.45 * k) - bob
            p.line([(zx, zy), (zx + zs, zy), (zx, zy + zs), (zx + zs, zy + zs)], blue, max(0.8, w * 0.03))
    elif t == 16:
        tear = 0x3C96F0
        for x in ex:
            drop = ey + eye_r * 2 + bob
            p.line([(x, ey + eye_r), (x, drop)], tear, max(0.8, eye_r * 0.9))
            p.circle(x, drop, eye_r * 1.2, tear)
        # The crumpled tissue she holds to her face.
        hx, hy = 0.56 * w, 0.17 * h
        p.circle(hx + w * 0.06, hy - h * 0.01, w * 0.09, 0xFFFFFF, 0xB4B4C8, max(0.5, w * 0.015))
    elif t == 6:
        note = 0x8C1EB4
        for k, (nx, ny) in enumerate(((0.1, 0.12), (0.82, 0.2))):
            x, y = nx * w, ny * h - (bob if k == 0 else -bob)
            p.circle(x, y, w * 0.05, note)
            p.line([(x + w * 0.045, y), (x + w * 0.045, y - h * 0.08)], note, max(0.8, w * 0.025))
            p.line([(x + w * 0.045, y - h * 0.08), (x + w * 0.11, y - h * 0.06)], note, max(0.8, w * 0.025))


def draw_guest(p, s, frame, name):
    t = int(name.split("type")[-1].split("_")[0])
    if t in CRASHER_LOOKS:
        look = dict(CRASHER_LOOKS[t])
    elif t in SUITOR_LOOKS:
        look = dict(SUITOR_LOOKS[t])
    elif t in PROBLEM_GUEST_LOOKS:
        look = dict(PROBLEM_GUEST_LOOKS[t])
        if name.endswith("_special"):
            look.update(PROBLEM_POSES[t])
            figure(p, 0, 0, s.w, s.h, s.rgb, frame, **look)
            problem_marks(p, s, frame, t)
            return
    else:
        look = dict(GUEST_LOOKS[t % len(GUEST_LOOKS)])
    if name.endswith("_highlight"):
        # Drawn behind a held guest: the figure's outline in light.
        glow = Pen(s.w, s.h)
        figure(glow, 0, 0, s.w, s.h, s.rgb, frame, **look)
        mask = glow.image.split()[3]
        halo = Image.new("RGBA", p.image.size, rgba(s.rgb))
        halo.putalpha(mask.point(lambda a: 255 if a > 0 else 0))
        p.image.alpha_composite(halo)
        return
    figure(p, 0, 0, s.w, s.h, s.rgb, frame, **look)


SERVER_TRAYS = {"1tray": 1, "2tray": 2}


def draw_server(p, s, frame, name):
    """The server: a waitress in a dress of her colour with a white collar
    and cap, facing the way she walks, carrying her trays."""
    state = name.split("pemma_")[-1]
    tray = 2 if state.startswith("2tray") else 1 if state.startswith("1tray") else 0
    facing = "front"
    for way, f in (("left", "left"), ("right", "right"), ("back", "back")):
        if state.endswith(way):
            facing = f
    if name.endswith("pemma_talk"):
        figure(p, 0, 0, s.w, s.h, s.rgb, 0, skin=SKINS[3], hair=HAIRS[3], style="long", collar=0xFFFFFF,
               hat="cap", mouth="open", arms="front")
        return
    walking = state not in ("idle", "1trayidle", "2trayidle")
    figure(p, 0, 0, s.w, s.h, s.rgb, frame if walking else 0, skin=SKINS[3], hair=HAIRS[3], style="long",
           facing=facing, collar=0xFFFFFF, hat="cap", tray=tray)


PLANNER_POSES = {"hair": ("head", "smile"), "scratch": ("head", "line"), "yawn": ("mouth", "yawn"),
                 "wavinghands": ("wave", "grin"), "happy": ("up", "grin")}


# The clear band above and below the heroine of the invitation and the
# planning (ui/wedding_planning/brisel_weddingplanning): her bun rises above
# the head the figure drawing stands at the top of its box.
PLANNING_HEROINE_HEADROOM = 20


def draw_planner(p, s, frame, name):
    """The planner, the heroine: a jacket dress of her colour, dark hair in
    a bun, a pink scarf; her states as poses."""
    state = name.rsplit("_", 1)[-1] if "brisel_" in name else "idle"
    arms, mouth = PLANNER_POSES.get(state, ("down", "smile"))
    facing = "front"
    for way in ("left", "right", "back"):
        if name.endswith(way):
            facing = way
    tray = 1 if "plate" in name else 0
    look = dict(skin=SKINS[0], hair=0x3C2414, style="bun", collar=0xFF8CB4, mouth=mouth, facing=facing,
                arms=arms, tray=tray)
    if name.endswith("brisel_fail"):
        look.update(mouth="frown", arms="hip")
    elif name.endswith("brisel_goal"):
        look.update(mouth="smile", arms="wave")
    elif name.endswith("brisel_expert"):
        look.update(mouth="grin", arms="up")
    elif name.endswith("brisel_talk") or "loading" in name:
        look.update(mouth="open", arms="front")
    elif name.endswith("brisel_weddingplanning") or name.endswith("mainmenu/brisel"):
        look.update(mouth="smile", arms="hip")
    walking = "walk" in name or "loading" in name or state in PLANNER_POSES
    # The invitation's and the planning's heroine stands in a clear band
    # above and below her, so that her bun keeps its round top and her
    # middle stays the picture's, where her window puts her frown and blink.
    pad = PLANNING_HEROINE_HEADROOM if name.endswith("brisel_weddingplanning") else 0
    figure(p, 0, pad, s.w, s.h - 2 * pad, s.rgb, frame if walking else 0, **look)


def draw_bride(p, s, frame, name):
    """A bride: a gown of her colour (white for the first couple), a veil, a
    tiara and a bouquet; the head table's four states as her moods."""
    state = int(name.rsplit("_", 1)[-1]) if name[-1].isdigit() else 1
    mouth = {1: "smile", 2: "grin", 3: "frown", 4: "open"}.get(state, "smile")
    figure(p, 0, 0, s.w, s.h, s.rgb, frame, skin=SKINS[0], hair=HAIRS[1], style="long", veil=True, tiara=True,
           bouquet=0xFF6E96, mouth=mouth, arms="up" if state == 2 else "down", hem=lighter(s.rgb, 0.6))


def draw_groom(p, s, frame, name):
    """A groom: a suit of his colour (dark for the first couple), a white
    shirt, a bow tie and a flower in his buttonhole."""
    state = int(name.rsplit("_", 1)[-1]) if name[-1].isdigit() else 1
    mouth = {1: "smile", 2: "grin", 3: "frown", 4: "open"}.get(state, "smile")
    figure(p, 0, 0, s.w, s.h, s.rgb, frame, dress=False, skin=SKINS[1], hair=HAIRS[0], style="short",
           shirt=0xFFFFFF, bowtie=0x101018, flower=0xFF6E96, mouth=mouth, arms="up" if state == 2 else "down")


def draw_bridezilla(p, s, frame, name):
    figure(p, 0, 0, s.w, s.h, s.rgb, frame, skin=SKINS[0], hair=HAIRS[1], style="long", veil=True, tiara=True,
           mouth="open", brows="cross", arms="hip" if frame % 2 == 0 else "up")


def draw_couple_dance(p, s, frame, name):
    """The couple dancing: a heart of the key colour behind them, the groom
    and the bride turning hand in hand."""
    p.heart(s.w / 2, s.h * 0.46, s.w * 0.9, s.rgb)
    lean = 2 if frame % 2 else -2
    figure(p, s.w * 0.05 + lean, 0, s.w * 0.46, s.h, 0x303040, frame, dress=False, skin=SKINS[1], hair=HAIRS[0],
           shirt=0xFFFFFF, bowtie=0x101018, arms="front")
    figure(p, s.w * 0.49 - lean, 0, s.w * 0.46, s.h, 0xF8F0FF, frame, skin=SKINS[0], hair=HAIRS[1], style="long",
           veil=True, tiara=True, arms="front")


def draw_chef(p, s, frame, name):
    """The cook: white jacket and toque; cooking, he holds up a pan."""
    cooking = "cooking" in name
    figure(p, 0, 0, s.w, s.h, s.rgb, frame, dress=False, skin=SKINS[1], hair=HAIRS[0], hat="toque",
           legs=0x3C3C46, arms="front" if cooking else "hip", mouth="grin" if cooking else "smile")
    if cooking:
        y = s.h * (0.33 if frame % 2 else 0.3)
        p.ellipse(s.w * 0.08, y - s.h * 0.02, s.w * 0.5, y + s.h * 0.04, 0x2A2A2A)
        p.rect(s.w * 0.48, y, s.w * 0.9, y + s.h * 0.018, 0x2A2A2A)
        for k in range(3):
            x = s.w * (0.17 + 0.1 * k)
            p.line([(x, y - s.h * 0.03), (x + s.w * 0.03, y - s.h * 0.07), (x, y - s.h * 0.11)], 0xD2D2D2, 0.8)


def draw_dj(p, s, frame, name):
    figure(p, 0, 0, s.w, s.h, s.rgb, frame, dress=False, skin=SKINS[2], hair=HAIRS[2], hat="headphones",
           shirt=0x202020, arms="head" if frame % 2 else "front", mouth="grin", legs=0x28283C)


def draw_outro_portrait(p, s, frame, name):
    if "pemma" in name:
        draw_server(p, s, frame, name)
    else:
        draw_planner(p, s, frame, name)


# ---------------------------------------------------------------- tables and courses

WOOD = 0x8C5A32
SILVER = 0xC8C8D2
BONE_RIM = 0xB4A48C


def plate(p, cx, cy, rx, ry, food=None, kind="round"):
    """A white plate seen from above-front with its course on it."""
    p.ellipse(cx - rx, cy - ry, cx + rx, cy + ry, 0xFFFFFF, 0xA0A0AA, max(0.4, rx * 0.06))
    p.ellipse(cx - rx * 0.62, cy - ry * 0.62, cx + rx * 0.62, cy + ry * 0.62, 0xF0F0F4)
    if food is not None:
        if kind == "steak":
            # Wide and flat over most of the plate, its stripes showing: a
            # small round steak on a white rim looks like an eye.
            course(p, cx, cy, rx * 0.82, ry * 0.6, food, kind)
        elif kind == "chicken":
            # The leg to the left, its bone reaching the rim.
            course(p, cx - rx * 0.12, cy - ry * 0.05, rx * 0.68, ry * 0.62, food, kind)
        else:
            course(p, cx, cy - ry * 0.1, rx * 0.55, ry * 0.55, food, kind)


def course(p, cx, cy, rx, ry, colour, kind):
    """A course: cheese wedges, a chicken leg, a slice of cake, a steak,
    asparagus spears or a heap."""
    edge = darker(colour, 0.35)
    lw = max(0.4, rx * 0.08)
    if kind == "steak":
        steak(p, cx, cy, rx, ry, colour)
    elif kind == "asparagus":
        asparagus(p, cx, cy, rx, ry, colour)
    elif kind == "cheese":
        p.poly([(cx - rx, cy + ry * 0.6), (cx + rx, cy + ry * 0.6), (cx + rx * 0.6, cy - ry), (cx - rx, cy - ry * 0.1)],
               colour, edge, lw)
        for hx, hy in ((0.1, 0.1), (-0.4, 0.35), (0.5, -0.2)):
            p.circle(cx + hx * rx, cy + hy * ry, rx * 0.13, darker(colour, 0.15))
    elif kind == "chicken":
        # The bone has a grey rim, so that it shows on a white plate.
        bone, width = 0xF5F0E6, max(0.6, ry * 0.35)
        p.line([(cx + rx * 0.3, cy), (cx + rx * 1.05, cy - ry * 0.2)], BONE_RIM, width + lw * 2)
        p.circle(cx + rx * 1.05, cy - ry * 0.2, ry * 0.25 + lw, BONE_RIM)
        p.line([(cx + rx * 0.3, cy), (cx + rx * 1.05, cy - ry * 0.2)], bone, width)
        p.circle(cx + rx * 1.05, cy - ry * 0.2, ry * 0.25, bone)
        p.ellipse(cx - rx, cy - ry * 0.8, cx + rx * 0.5, cy + ry * 0.8, colour, edge, lw)
    elif kind == "cake":
        p.poly([(cx - rx, cy + ry * 0.7), (cx + rx, cy + ry * 0.7), (cx + rx * 0.2, cy - ry * 0.9)], colour, edge, lw)
        p.line([(cx - rx * 0.6, cy + ry * 0.15), (cx + rx * 0.6, cy + ry * 0.15)], cake_trim(colour),
               max(0.4, ry * 0.15))
        p.circle(cx + rx * 0.2, cy - ry * 0.9, ry * 0.22, 0xD2283C)
    elif kind == "bites":
        cake_bites(p, cx, cy, rx, ry, colour)
    else:
        p.ellipse(cx - rx, cy - ry, cx + rx, cy + ry, colour, edge, lw)


def steak(p, cx, cy, rx, ry, colour):
    """A steak as its wish icon shows it: a wide oval of red-brown meat with
    a darker rim, the round cream bone in its right half and dark grill
    stripes across the rest. (cx, cy) is the oval's middle, rx and ry its
    half sizes."""
    edge = darker(colour, 0.4)
    p.ellipse(cx - rx, cy - ry, cx + rx, cy + ry, colour, edge, max(0.4, rx * 0.07))
    grill = darker(colour, 0.5)
    for k in range(3):
        x = cx + rx * (-0.62 + 0.3 * k)
        p.line([(x - rx * 0.12, cy + ry * 0.62), (x + rx * 0.12, cy - ry * 0.62)], grill, max(0.5, rx * 0.09))
    bx, by = cx + rx * 0.31, cy - ry * 0.19
    p.ellipse(bx - rx * 0.31, by - ry * 0.375, bx + rx * 0.31, by + ry * 0.375, 0xF5EBD2)


def asparagus(p, cx, cy, rx, ry, colour):
    """Asparagus as its wish icon shows it, lying on a plate: four green
    spears side by side, each with its darker tip to the upper right."""
    tip = darker(colour, 0.2)
    width = max(0.8, ry * 0.26)
    for k in range(4):
        y = cy + ry * (-0.64 + 0.42 * k)
        x0, y0 = cx - rx * (0.95 - 0.05 * k), y + ry * 0.3
        x1, y1 = cx + rx * (0.7 - 0.05 * k), y - ry * 0.3
        p.line([(x0, y0), (x1, y1)], colour, width)
        p.circle(x1, y1, width * 0.75, tip)


def cake_trim(colour):
    """The cream line of a slice of cake, which stands out on its sponge."""
    return {0xFFA0C8: 0xFFFFFF, 0x784628: 0xF0D2A0}.get(colour, 0xFF8CB4)


def cake_bites(p, cx, cy, rx, ry, colour):
    """Five small square bites of sponge, each with a dot of icing: a
    handful of pieces, unlike a slice or a whole cake."""
    edge = darker(colour, 0.4)
    side_x, side_y = rx * 0.46, ry * 0.56
    for fx, fy in ((-0.55, -0.4), (0.25, -0.45), (-0.75, 0.35), (0.0, 0.3), (0.72, 0.25)):
        x, y = cx + fx * rx, cy + fy * ry
        p.rect(x - side_x / 2, y - side_y / 2, x + side_x / 2, y + side_y / 2, colour, edge, max(0.4, rx * 0.05))
        p.rect(x - side_x / 2, y - side_y / 2, x + side_x / 2, y - side_y * 0.15, 0xFFF0F5)
        p.circle(x, y - side_y * 0.3, max(0.5, side_y * 0.16), 0xE63C64)


# A guest table's chairs stand in a row along its back edge, as the level
# places them: the first TABLE_MARGIN pixels in from the left, then one every
# (width - TABLE_MARGIN) / seats - 2 pixels (whole pixels), each with its feet
# 4 pixels below the table's top. A table picture is as wide as makes that
# row even, TABLE_MARGIN in from either end for chairs TABLE_CHAIR_W wide,
# and the back edge of its top runs along the picture's top, where the
# chairs' feet stand behind it. "tables/table_<colour>" seats four,
# "tables/table_<colour>_<n>" seats n.
TABLE_CHAIR_W, TABLE_CHAIR_H = 36, 40
TABLE_MARGIN = 24
TABLE_HEIGHT = 120


def table_seats(name):
    tail = name.rsplit("_", 1)[-1]
    return int(tail) if tail.isdigit() else 4


def table_width(seats):
    """The width whose row of `seats` chairs keeps TABLE_MARGIN free at both
    ends."""
    return seats * (50 - 2 * seats + TABLE_CHAIR_W) - TABLE_MARGIN * (seats - 1)


def seat_centres(width, seats):
    """The middles of the chairs the level stands along a table this wide."""
    spacing = (width - TABLE_MARGIN) // seats - 2
    return [TABLE_MARGIN + k * spacing + TABLE_CHAIR_W / 2.0 for k in range(seats)]


def guest_table(p, s, frame, name):
    """A guest table seen from the front with its chairs behind it: a top
    with rounded ends whose back edge is the picture's top, covered by a
    cloth of the table's colour that falls in folds to the floor, a place
    laid at the back in front of each chair and a posy between them."""
    w, h = s.w, s.h
    seats = table_seats(name)
    skirt = darker(s.rgb, 0.25)
    p.rect(w * 0.015, h * 0.36, w * 0.985, h * 0.97, skirt, darker(s.rgb, 0.45), 1.0, radius=h * 0.12)
    for k in range(1, 2 * seats + 1):
        x = w * (0.015 + 0.97 * k / (2 * seats + 1))
        p.line([(x, h * 0.7), (x, h * 0.94)], darker(s.rgb, 0.4), max(0.6, w * 0.006))
    top = h * 0.66
    p.rect(0, 0, w, top, darker(s.rgb, 0.45), radius=top * 0.45)
    p.rect(1.2, 1.2, w - 1.2, top - 1.2, s.rgb, radius=top * 0.45 - 1.2)
    # A place at the back in front of each chair: a plate, a fork and a knife.
    for x in seat_centres(w, seats):
        plate(p, x, h * 0.15, TABLE_CHAIR_W * 0.3, h * 0.065)
        for side in (-1, 1):
            p.line([(x + side * TABLE_CHAIR_W * 0.42, h * 0.09), (x + side * TABLE_CHAIR_W * 0.42, h * 0.22)],
                   SILVER, 1.0)
    # The posy behind the middle, the middle itself left as cloth.
    for k, c in enumerate((0xFF6E96, 0xFFFFFF, 0xFFC83C, 0xFF6E96, 0xC83C78)):
        a = math.pi * (1.0 + k * 0.25)
        p.circle(w * 0.5 + math.cos(a) * 7, h * 0.33 + math.sin(a) * 3, 4, c)


def table_mark(p, s, frame, name):
    """The table's mark: a rosette of its colour with ribbon tails."""
    w, h = s.w, s.h
    for dx in (-0.18, 0.18):
        p.poly([(w * (0.5 + dx * 0.4), h * 0.5), (w * (0.5 + dx * 1.6), h * 0.98), (w * (0.5 + dx), h * 0.86),
                (w * (0.5 + dx * 0.4), h * 0.98)], darker(s.rgb, 0.2))
    for k in range(12):
        a = 2 * math.pi * k / 12
        p.circle(w / 2 + math.cos(a) * w * 0.3, h * 0.44 + math.sin(a) * h * 0.3, w * 0.14, lighter(s.rgb, 0.3))
    p.circle(w / 2, h * 0.44, w * 0.3, s.rgb, darker(s.rgb, 0.4), max(0.5, w * 0.03))


def chair(p, s, frame, name):
    """A chair seen from the front: backrest, seat and legs of its colour
    (a gold one with a red cushion is the better chair)."""
    w, h = s.w, s.h
    edge = darker(s.rgb, 0.45)
    lw = max(0.5, w * 0.03)
    for x in (0.2, 0.72):
        p.rect(w * x, h * 0.55, w * (x + 0.08), h * 1.0, darker(s.rgb, 0.2), edge, lw)
    p.rect(w * 0.16, h * 0.02, w * 0.84, h * 0.62, s.rgb, edge, lw, radius=w * 0.12)
    p.rect(w * 0.28, h * 0.12, w * 0.72, h * 0.36, lighter(s.rgb, 0.25), radius=w * 0.06)
    p.rect(w * 0.1, h * 0.55, w * 0.9, h * 0.72, darker(s.rgb, 0.1), edge, lw, radius=w * 0.05)
    if "upgrade" in name:
        p.rect(w * 0.12, h * 0.5, w * 0.88, h * 0.62, 0xC8283C, radius=w * 0.05)


def loveseat(p, s, frame, name):
    """The couple's seat: a wide upholstered bench."""
    w, h = s.w, s.h
    edge = darker(s.rgb, 0.45)
    p.rect(w * 0.02, 0, w * 0.98, h * 0.7, s.rgb, edge, 1.0, radius=h * 0.2)
    p.rect(w * 0.1, h * 0.12, w * 0.48, h * 0.55, lighter(s.rgb, 0.2), radius=h * 0.12)
    p.rect(w * 0.52, h * 0.12, w * 0.9, h * 0.55, lighter(s.rgb, 0.2), radius=h * 0.12)
    p.rect(0, h * 0.55, w, h * 0.85, darker(s.rgb, 0.1), edge, 1.0, radius=h * 0.12)
    for x in (0.06, 0.9):
        p.rect(w * x, h * 0.8, w * (x + 0.04), h, darker(s.rgb, 0.5))


# How far down the head table's picture the far edge of its top runs, as a
# share of its height: the couple stand behind that edge (the generator
# shows their figures down to it), so what stands on the table stays below
# it or beside them.
HEAD_TABLE_EDGE = 0.18


def long_table(p, s, frame, name):
    """The head table: a long table with a cloth of its colour, a garland
    along its front, a candle at each end and the couple's glasses on top."""
    w, h = s.w, s.h
    edge = HEAD_TABLE_EDGE
    p.rect(0, h * edge, w, h * 0.42, darker(s.rgb, 0.35), radius=h * 0.08)
    p.rect(w * 0.005, h * (edge + 0.01), w * 0.995, h * 0.41, lighter(s.rgb, 0.3), radius=h * 0.08)
    p.rect(w * 0.01, h * 0.34, w * 0.99, h * 0.98, s.rgb, darker(s.rgb, 0.35), 1.0, radius=h * 0.04)
    for k in range(9):
        x = w * (0.05 + 0.1125 * k)
        p.arc(x, h * 0.3, x + w * 0.1125, h * 0.5, 0, 180, 0x5A9646, max(1.0, h * 0.04))
        p.circle(x, h * 0.4, h * 0.045, 0xFF6E96 if k % 2 else 0xFFFFFF)
    # The candles at the ends, clear of the couple behind the middle.
    for x in (0.05, 0.95):
        p.rect(w * x - 1.5, h * 0.04, w * x + 1.5, h * 0.26, 0xFFF8E6)
        p.ellipse(w * x - 1.5, -h * 0.02, w * x + 1.5, h * 0.06, 0xFFC83C)
    # The glasses stand on the top in front of the couple.
    for x in (0.4, 0.6):
        p.poly([(w * x - 3, h * 0.21), (w * x + 3, h * 0.21), (w * x + 0.6, h * 0.29), (w * x - 0.6, h * 0.29)],
               0xFFF3B4, 0xB4A064, 0.5)
        p.line([(w * x, h * 0.29), (w * x, h * 0.34)], 0xB4A064, 0.6)
    p.heart(w * 0.5, h * 0.7, h * 0.14, 0xE63C64)


def small_table(p, s, top_colour=None):
    """A small table with a cloth of the key colour over its middle."""
    w, h = s.w, s.h
    p.ellipse(w * 0.02, h * 0.28, w * 0.98, h * 0.52, darker(s.rgb, 0.4))
    p.ellipse(w * 0.03, h * 0.29, w * 0.97, h * 0.51, top_colour if top_colour is not None else lighter(s.rgb, 0.25))
    p.poly([(w * 0.03, h * 0.4), (w * 0.97, h * 0.4), (w * 0.99, h * 0.98), (w * 0.01, h * 0.98)], s.rgb,
           darker(s.rgb, 0.4), 1.0)
    p.rect(w * 0.04, h * 0.4, w * 0.96, h * 0.46, s.rgb)
    p.line([(w * 0.02, h * 0.95), (w * 0.98, h * 0.95)], darker(s.rgb, 0.3), max(1.0, h * 0.02))


def gift(p, x, y, w, h, colour, ribbon):
    p.rect(x, y, x + w, y + h, colour, darker(colour, 0.4), 0.6)
    p.rect(x + w * 0.42, y, x + w * 0.58, y + h, ribbon)
    p.rect(x, y + h * 0.35, x + w, y + h * 0.5, ribbon)
    p.ellipse(x + w * 0.2, y - h * 0.25, x + w * 0.5, y + h * 0.05, ribbon)
    p.ellipse(x + w * 0.5, y - h * 0.25, x + w * 0.8, y + h * 0.05, ribbon)


def gift_table(p, s, frame, name):
    small_table(p, s)
    w, h = s.w, s.h
    gift(p, w * 0.1, h * 0.12, w * 0.26, h * 0.26, 0x3C8CE6, 0xFFE650)
    gift(p, w * 0.38, h * 0.02, w * 0.24, h * 0.36, 0xFFFFFF, 0xE63C64)
    gift(p, w * 0.64, h * 0.16, w * 0.26, h * 0.22, 0x50C878, 0xFFFFFF)


def bottle(p, x, y, w, h, colour):
    p.rect(x, y + h * 0.35, x + w, y + h, colour, darker(colour, 0.4), 0.6, radius=w * 0.25)
    p.rect(x + w * 0.3, y, x + w * 0.7, y + h * 0.4, colour)
    p.rect(x + w * 0.25, y + h * 0.55, x + w * 0.75, y + h * 0.75, 0xF5EBD2)


def glass(p, cx, bottom, size, wine=None):
    p.poly([(cx - size * 0.4, bottom - size * 1.6), (cx + size * 0.4, bottom - size * 1.6), (cx + size * 0.3,
           bottom - size * 1.05), (cx - size * 0.3, bottom - size * 1.05)], 0xEAF4FF, 0x96A0B4, 0.5)
    if wine is not None:
        p.poly([(cx - size * 0.36, bottom - size * 1.4), (cx + size * 0.36, bottom - size * 1.4),
                (cx + size * 0.3, bottom - size * 1.08), (cx - size * 0.3, bottom - size * 1.08)], wine)
    p.line([(cx, bottom - size * 1.05), (cx, bottom - size * 0.1)], 0x96A0B4, max(0.5, size * 0.12))
    p.ellipse(cx - size * 0.3, bottom - size * 0.18, cx + size * 0.3, bottom, 0xEAF4FF, 0x96A0B4, 0.4)


def wine_table(p, s, frame, name):
    w, h = s.w, s.h
    small_table(p, s)
    bottle(p, w * 0.14, h * 0.02, w * 0.16, h * 0.34, 0x2D5A28)
    bottle(p, w * 0.34, h * 0.0, w * 0.16, h * 0.36, 0x6E1428)
    glass(p, w * 0.64, h * 0.38, h * 0.13, 0xA0142D)
    glass(p, w * 0.82, h * 0.38, h * 0.13, 0xF0D278)


def champagne_table(p, s, frame, name):
    w, h = s.w, s.h
    small_table(p, s)
    for row, count in enumerate((4, 3, 2)):
        for k in range(count):
            glass(p, w * (0.5 + (k - (count - 1) / 2.0) * 0.12), h * (0.5 - row * 0.17), h * 0.1, 0xFFE696)


def planner_desk(p, s, frame, name):
    """The planner's desk: her clipboard, a phone and a vase."""
    w, h = s.w, s.h
    small_table(p, s)
    p.rect(w * 0.1, h * 0.08, w * 0.3, h * 0.38, 0xB48C5A, 0x6E5032, 0.6)
    p.rect(w * 0.12, h * 0.14, w * 0.28, h * 0.36, 0xFFFFFF)
    for k in range(4):
        p.line([(w * 0.14, h * (0.19 + 0.045 * k)), (w * 0.26, h * (0.19 + 0.045 * k))], 0x8C8CA0, 0.6)
    p.rect(w * 0.16, h * 0.05, w * 0.24, h * 0.11, SILVER)
    p.rect(w * 0.4, h * 0.22, w * 0.52, h * 0.38, 0x282832, radius=2)
    p.rect(w * 0.7, h * 0.16, w * 0.8, h * 0.38, 0x96C8E6, radius=2)
    for k, c in enumerate((0xFF6E96, 0xFFFFFF, 0xFFC83C)):
        p.circle(w * (0.71 + 0.04 * k), h * 0.1, h * 0.07, c)


def dish_bin(p, s, frame, name):
    """The tub the used plates go into."""
    w, h = s.w, s.h
    for k, x in enumerate((0.25, 0.45, 0.62)):
        p.ellipse(w * (x - 0.14), h * (0.05 + 0.04 * k), w * (x + 0.14), h * (0.45 + 0.04 * k), 0xFFFFFF,
                  0x9696A0, 0.6)
    p.poly([(w * 0.04, h * 0.3), (w * 0.96, h * 0.3), (w * 0.86, h * 0.98), (w * 0.14, h * 0.98)], s.rgb,
           darker(s.rgb, 0.45), 1.0)
    p.ellipse(w * 0.02, h * 0.22, w * 0.98, h * 0.4, darker(s.rgb, 0.3))
    p.ellipse(w * 0.05, h * 0.25, w * 0.95, h * 0.37, darker(s.rgb, 0.55))
    for x in (0.1, 0.9):
        p.rect(w * x - w * 0.04, h * 0.42, w * x + w * 0.04, h * 0.52, darker(s.rgb, 0.35))


def console(p, s, frame, name):
    """The DJ's mixing desk: two turntables and a row of lights."""
    w, h = s.w, s.h
    p.rect(0, h * 0.15, w, h, s.rgb, 0x101010, 1.0, radius=h * 0.1)
    for x in (0.22, 0.78):
        p.ellipse(w * x - w * 0.17, h * 0.22, w * x + w * 0.17, h * 0.62, 0x101010, 0x646464, 0.8)
        p.circle(w * x, h * 0.42, h * 0.05, 0xE63C3C)
    for k in range(5):
        p.circle(w * (0.42 + 0.04 * k), h * 0.78, h * 0.05, (0x3CE63C, 0xE6E63C, 0xE63C3C)[k % 3])


def stage(p, s, frame, name):
    """The DJ's stage: a wooden riser with a speaker at each side."""
    w, h = s.w, s.h
    p.rect(0, h * 0.3, w, h, s.rgb, darker(s.rgb, 0.5), 1.0, radius=4)
    for k in range(5):
        p.line([(0, h * (0.45 + 0.12 * k)), (w, h * (0.45 + 0.12 * k))], darker(s.rgb, 0.3), 1.0)
    for x in (0.02, 0.82):
        p.rect(w * x, 0, w * (x + 0.16), h * 0.7, 0x1E1E1E, 0x505050, 1.0, radius=3)
        p.circle(w * (x + 0.08), h * 0.22, w * 0.05, 0x505050)
        p.circle(w * (x + 0.08), h * 0.5, w * 0.065, 0x505050)


def food_counter(p, s, frame, name):
    """The kitchen's counter: a steel hood and shelf behind, a wooden front
    of the key colour, a pot steaming on the stove."""
    w, h = s.w, s.h
    p.rect(w * 0.05, 0, w * 0.95, h * 0.16, 0xB4B4BE, 0x6E6E78, 1.0, radius=4)
    for k in range(6):
        p.line([(w * (0.1 + 0.15 * k), h * 0.04), (w * (0.1 + 0.15 * k), h * 0.13)], 0x8C8C96, 1.0)
    p.rect(w * 0.1, h * 0.16, w * 0.9, h * 0.2, 0x6E6E78)
    p.rect(0, h * 0.2, w, h * 0.3, 0xDCDCE6, 0x8C8C96, 1.0)
    p.rect(0, h * 0.28, w, h, s.rgb, darker(s.rgb, 0.45), 1.5, radius=3)
    for x0 in (0.06, 0.53):
        p.rect(w * x0, h * 0.34, w * (x0 + 0.41), h * 0.96, None, darker(s.rgb, 0.3), 1.5, radius=3)
    p.rect(0, h * 0.28, w, h * 0.32, darker(s.rgb, 0.25))
    p.ellipse(w * 0.66, h * 0.12, w * 0.86, h * 0.2, 0x505058)
    p.rect(w * 0.66, h * 0.16, w * 0.86, h * 0.27, 0x646470, 0x3C3C46, 1.0)
    for k in range(3):
        x = w * (0.7 + 0.06 * k)
        p.line([(x, h * 0.11), (x + 4, h * 0.07), (x, h * 0.03)], 0xF0F0F0, 1.2)


FOOD_KINDS = {"cheese": "cheese", "chicken": "chicken", "cakebites": "bites", "cakewhite": "cake",
              "cakepink": "cake", "cakechoco": "cake", "steak": "steak", "asparagus": "asparagus"}


def food_plate(p, s, frame, name):
    """A carried plate with its course of the key colour in the middle."""
    kind = FOOD_KINDS.get(name.rsplit("_", 1)[-1], "round")
    w, h = s.w, s.h
    p.ellipse(0, 0, w, h, 0xFFFFFF, 0x9696A0, 0.8)
    p.ellipse(w * 0.12, h * 0.14, w * 0.88, h * 0.86, 0xF0F0F4)
    if kind == "cheese":
        p.poly([(w * 0.16, h * 0.74), (w * 0.84, h * 0.74), (w * 0.7, h * 0.2), (w * 0.2, h * 0.36)], s.rgb,
               darker(s.rgb, 0.35), 0.7)
        p.circle(w * 0.34, h * 0.56, h * 0.07, darker(s.rgb, 0.15))
    elif kind == "chicken":
        p.line([(w * 0.62, h * 0.45), (w * 0.88, h * 0.3)], BONE_RIM, 3.5)
        p.circle(w * 0.88, h * 0.3, 2.3, BONE_RIM)
        p.line([(w * 0.62, h * 0.45), (w * 0.88, h * 0.3)], 0xF5F0E6, 2.5)
        p.circle(w * 0.88, h * 0.3, 1.8, 0xF5F0E6)
        p.ellipse(w * 0.14, h * 0.2, w * 0.7, h * 0.8, s.rgb, darker(s.rgb, 0.35), 0.7)
    elif kind == "bites":
        cake_bites(p, w * 0.5, h * 0.5, w * 0.3, h * 0.3, s.rgb)
    elif kind == "steak":
        steak(p, w * 0.5, h * 0.5, w * 0.34, h * 0.3, s.rgb)
    elif kind == "asparagus":
        asparagus(p, w * 0.52, h * 0.5, w * 0.34, h * 0.32, s.rgb)
    else:
        p.poly([(w * 0.18, h * 0.78), (w * 0.82, h * 0.78), (w * 0.72, h * 0.22), (w * 0.28, h * 0.22)], s.rgb,
               darker(s.rgb, 0.25), 0.7)
        p.line([(w * 0.24, h * 0.5), (w * 0.76, h * 0.5)], cake_trim(s.rgb), 1.2)
        p.circle(w * 0.5, h * 0.2, h * 0.1, 0xD2283C)


STACK_FOODS = {"serving_cheese": (0xFFDC50, "cheese"), "serving_chicken": (0xC88C3C, "chicken"),
               "serving_cakebites": (0xE6B478, "bites"), "serving_cakewhite": (0xFAF0F0, "cake"),
               "serving_cakepink": (0xFFA0C8, "cake"), "serving_cakechoco": (0x784628, "cake"),
               "serving_steak": (0x8C3C28, "steak"), "serving_asparagus": (0x5AA03C, "asparagus")}


def serving_stack(p, s, frame, name):
    """A course's place on the counter: a mat of the frame's colour (a
    colour per count) and on its back edge as many plates as are ready."""
    w, h = s.w, s.h
    colour, kind = STACK_FOODS.get(name.rsplit("/", 1)[-1], (0xFFFFFF, "round"))
    p.rect(0, h * 0.2, w, h, darker(s.rgb, 0.4), radius=h * 0.12)
    p.rect(w * 0.04, h * 0.24, w * 0.96, h * 0.96, s.rgb, radius=h * 0.1)
    for k in range(frame):
        x = w * (0.2 + 0.3 * k)
        plate(p, x, h * 0.18, w * 0.15, h * 0.16, colour, kind)


def cake(p, cx, bottom, width, height, icing, trim, topper=True):
    """A tiered wedding cake."""
    tiers = 3
    for t in range(tiers):
        tw = width * (1.0 - 0.28 * t)
        th = height * 0.28
        y1 = bottom - t * th
        p.rect(cx - tw / 2, y1 - th, cx + tw / 2, y1, icing, darker(icing, 0.25), max(0.5, width * 0.015),
               radius=width * 0.04)
        p.line([(cx - tw / 2 + 1, y1 - th * 0.25), (cx + tw / 2 - 1, y1 - th * 0.25)], trim, max(0.6, th * 0.14))
        for k in range(4):
            p.circle(cx - tw / 2 + tw * (0.15 + 0.23 * k), y1 - th * 0.62, max(0.6, th * 0.1), trim)
    if topper:
        p.heart(cx, bottom - tiers * height * 0.28 - height * 0.08, width * 0.18, 0xE63C64)


def cake_table(p, s, frame, name):
    w, h = s.w, s.h
    small_table(p, s)
    cake(p, w * 0.5, h * 0.44, w * 0.56, h * 0.5, 0xFFFFFA, 0xFF8CB4)


def tipped_cake(p, s, frame, name):
    """The cake table knocked over: wider than the standing table, so the
    mess shows on both sides of the couple's cake, which the level keeps
    drawn over the table's middle: the table on its side, legs up, its
    cloth pulled askew, and cream, sponge and strawberries splashed across
    the floor to the left and the right."""
    w, h = s.w, s.h
    cloth = s.rgb
    # The table on its side behind the cake, its top a slanted oval, two
    # legs sticking out at the right.
    p.poly([(w * 0.22, h * 0.5), (w * 0.72, h * 0.22), (w * 0.8, h * 0.42), (w * 0.3, h * 0.74)],
           darker(cloth, 0.15), darker(cloth, 0.45), 1.0)
    for y in (0.3, 0.48):
        p.line([(w * 0.74, h * y), (w * 0.93, h * (y - 0.16))], darker(WOOD, 0.2), max(1.5, h * 0.05))
    # The cloth slid off, lying in folds on the floor.
    p.poly([(w * 0.18, h * 0.62), (w * 0.82, h * 0.58), (w * 0.9, h * 0.96), (w * 0.1, h * 0.98)], cloth,
           darker(cloth, 0.4), 1.0)
    for x in (0.3, 0.5, 0.7):
        p.line([(w * x, h * 0.62), (w * (x - 0.04), h * 0.95)], darker(cloth, 0.25), max(1.0, h * 0.02))
    # Cream splashed to both sides, with sponge, trim and strawberries.
    for cx, cy, rx, ry in ((0.1, 0.78, 0.1, 0.16), (0.2, 0.9, 0.08, 0.09), (0.9, 0.8, 0.1, 0.15),
                           (0.79, 0.92, 0.08, 0.08), (0.05, 0.55, 0.05, 0.07), (0.96, 0.56, 0.04, 0.07)):
        p.ellipse(w * (cx - rx), h * (cy - ry), w * (cx + rx), h * (cy + ry), 0xFFFFFA, 0xC8B4B4, 1.0)
    for cx, cy in ((0.08, 0.72), (0.92, 0.76)):
        p.rect(w * (cx - 0.04), h * (cy - 0.05), w * (cx + 0.04), h * (cy + 0.06), 0xF0D29A, 0xC8A064, 1.0)
    for x, y in ((0.14, 0.84), (0.22, 0.88), (0.86, 0.86), (0.95, 0.72), (0.04, 0.62), (0.77, 0.9)):
        p.circle(w * x, h * y, h * 0.035, 0xFF8CB4)
    for x, y in ((0.13, 0.66), (0.88, 0.68), (0.26, 0.96)):
        p.circle(w * x, h * y, h * 0.05, 0xE63C64)


def planning_picture(p, s, frame, name):
    """The planning's pictures of what can be chosen: food on a plate,
    cakes and flowers, over a round mat of the key colour."""
    w, h = s.w, s.h
    item = name.rsplit("/", 1)[-1]
    if item.startswith("appetizer_"):
        p.circle(w / 2, h / 2, min(w, h) * 0.48, lighter(s.rgb, 0.55))
        kind = {"cheese": "cheese", "chicken": "chicken", "cake": "bites"}[item.split("_")[1]]
        p.ellipse(w * 0.08, h * 0.3, w * 0.92, h * 0.86, 0xFFFFFF, 0x9696A0, 1.0)
        course(p, w * 0.5, h * 0.52, w * 0.34, h * 0.26, s.rgb, kind)
        p.rect(w * 0.35, h * 0.42, w * 0.65, h * 0.6, s.rgb)
    elif item.startswith("cake_"):
        p.rect(w * 0.1, h * 0.86, w * 0.9, h * 0.96, 0xDCDCE6, 0x9696A0, 0.8, radius=2)
        trim = {"whitetower": 0xFFB4C8, "pinktower": 0xFFFFFF, "chocotower": 0xF0D2A0}.get(item[5:], 0xFFFFFF)
        cake(p, w * 0.5, h * 0.87, w * 0.8, h * 0.78, s.rgb, trim)
    elif item.startswith("flowers_"):
        kind = item[8:]
        stems = 0x3C8C3C
        p.poly([(w * 0.35, h * 0.62), (w * 0.65, h * 0.62), (w * 0.6, h * 0.98), (w * 0.4, h * 0.98)],
               0x96C8E6 if kind != "rosetower" else 0xE6E6F0, 0x5A82A0, 0.8)
        for k in range(5):
            p.line([(w * 0.5, h * 0.7), (w * (0.2 + 0.15 * k), h * 0.3)], stems, max(0.8, w * 0.025))
        spots = [(0.5, 0.4), (0.3, 0.3), (0.7, 0.3), (0.4, 0.18), (0.6, 0.18), (0.2, 0.45), (0.8, 0.45)]
        for x, y in spots:
            if kind == "lillies":
                p.star(w * x, h * y, w * 0.12, w * 0.04, s.rgb, 0xC8C8A0, 0.5, points=6)
                p.circle(w * x, h * y, w * 0.025, 0xFFC83C)
            elif kind == "tulips":
                p.poly([(w * (x - 0.07), h * (y - 0.08)), (w * (x - 0.035), h * (y - 0.03)), (w * x, h * (y - 0.09)),
                        (w * (x + 0.035), h * (y - 0.03)), (w * (x + 0.07), h * (y - 0.08)), (w * (x + 0.07),
                        h * (y + 0.03)), (w * (x - 0.07), h * (y + 0.03))], s.rgb, darker(s.rgb, 0.3), 0.5)
            else:
                p.circle(w * x, h * y, w * 0.085, s.rgb, darker(s.rgb, 0.35), 0.6)
                p.arc(w * (x - 0.05), h * (y - 0.05), w * (x + 0.05), h * (y + 0.05), 0, 270, darker(s.rgb, 0.35),
                      0.6)
        p.circle(w * 0.5, h * 0.45, w * 0.1, s.rgb)
    else:
        plain(p, s, frame, name)


def champagne_glass(p, s, frame, name):
    w, h = s.w, s.h
    p.poly([(w * 0.2, 0), (w * 0.8, 0), (w * 0.72, h * 0.62), (w * 0.28, h * 0.62)], 0xEAF4FF, 0x96A0B4, 0.5)
    p.poly([(w * 0.23, h * 0.12), (w * 0.77, h * 0.12), (w * 0.72, h * 0.6), (w * 0.28, h * 0.6)], s.rgb)
    for y in (0.25, 0.4):
        p.circle(w * 0.45, h * y, 0.7, 0xFFFFFF)
    p.line([(w * 0.5, h * 0.62), (w * 0.5, h * 0.92)], 0x96A0B4, 1.2)
    p.ellipse(w * 0.2, h * 0.9, w * 0.8, h, 0xEAF4FF, 0x96A0B4, 0.5)


def love_potion(p, s, frame, name):
    """A round bottle of the key colour with a heart on it and a cork."""
    w, h = s.w, s.h
    p.rect(w * 0.38, 0, w * 0.62, h * 0.12, 0xB48C5A)
    p.rect(w * 0.36, h * 0.1, w * 0.64, h * 0.32, lighter(s.rgb, 0.5), darker(s.rgb, 0.4), 0.7)
    p.ellipse(w * 0.04, h * 0.26, w * 0.96, h * 0.99, s.rgb, darker(s.rgb, 0.4), 0.8)
    p.ellipse(w * 0.18, h * 0.36, w * 0.36, h * 0.5, lighter(s.rgb, 0.5))
    p.heart(w * 0.5, h * 0.7, w * 0.36, 0xFF8CC8)


# ---------------------------------------------------------------- screens and panels

def gradient(p, x0, y0, x1, y1, top, bottom, steps=64):
    for k in range(steps):
        ya = y0 + (y1 - y0) * k / steps
        yb = y0 + (y1 - y0) * (k + 1) / steps + 0.5
        p.rect(x0, ya, x1, yb, mix(top, bottom, k / (steps - 1.0)))


def rose(p, cx, cy, r, colour):
    p.circle(cx, cy, r, colour, darker(colour, 0.3), max(0.5, r * 0.12))
    p.arc(cx - r * 0.6, cy - r * 0.6, cx + r * 0.6, cy + r * 0.6, 30, 300, darker(colour, 0.3), max(0.5, r * 0.12))
    p.circle(cx, cy, r * 0.25, darker(colour, 0.2))


def leaf(p, cx, cy, length, angle, colour=0x5A9646):
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    p.poly([(cx, cy), (cx + ux * length * 0.5 + nx * length * 0.22, cy + uy * length * 0.5 + ny * length * 0.22),
            (cx + ux * length, cy + uy * length),
            (cx + ux * length * 0.5 - nx * length * 0.22, cy + uy * length * 0.5 - ny * length * 0.22)], colour)


def posy(p, cx, cy, size, colours=(0xF07896, 0xFFFFFF, 0xF5A0B4)):
    """Roses among leaves, as on the corners of cards and panels."""
    for k in range(6):
        leaf(p, cx, cy, size * 1.3, k * 60 + 15)
    for k, (dx, dy) in enumerate(((0, 0), (-0.7, 0.4), (0.7, 0.4), (0, -0.75))):
        rose(p, cx + dx * size, cy + dy * size, size * (0.55 if k else 0.7), colours[k % len(colours)])


def level_floor(p, s, frame, name):
    """The ballroom the levels are played in: a papered back wall with two
    draped windows and garlands, and a light parquet floor."""
    w, h = s.w, s.h
    wall = 0.24 * h
    gradient(p, 0, 0, w, wall, 0xFAEEE4, 0xF3E0D2, 24)
    for k in range(0, int(w), 36):
        p.rect(k, 0, k + 12, wall, 0xF6E6DA)
    for wx in (0.1, 0.78):
        p.rect(w * wx, h * 0.03, w * (wx + 0.12), wall - 4, 0xC8E1F0, 0xB49678, 3, radius=w * 0.05)
        p.line([(w * (wx + 0.06), h * 0.03), (w * (wx + 0.06), wall - 4)], 0xB49678, 3)
        # A drape at each side, gathered by a tie-back two thirds down.
        for side in (-1, 1):
            edge = w * (wx + 0.06) + side * w * 0.075
            inner = edge - side * w * 0.045
            tie = wall * 0.66
            p.poly([(edge, 0), (inner, 0), (edge - side * w * 0.012, tie), (edge - side * w * 0.03, wall),
                    (edge + side * w * 0.008, wall)], 0xC84664, 0x963250, 1.5)
            p.rect(edge - w * 0.012, tie - 3, edge + w * 0.012, tie + 3, 0xE6C35A)
    for k in range(8):
        x = w * k / 8.0
        p.arc(x, -h * 0.05, x + w / 8.0, h * 0.09, 0, 180, 0x78AA64, 5)
        p.circle(x + w / 16.0, h * 0.09, 7, 0xF07896)
        p.circle(x, h * 0.02, 6, 0xFFFFFF)
    p.rect(0, wall - 8, w, wall, 0xC8A078)
    p.rect(0, wall, w, h, 0xE8CDA6)
    plank, row = 96.0, 24.0
    y, r = wall, 0
    while y < h:
        offset = (r % 3) * plank / 3.0
        x = -offset
        k = 0
        while x < w:
            tone = (0xE8CDA6, 0xE2C49C, 0xECD3AE)[(k + r) % 3]
            p.rect(x + 1, y + 1, x + plank, y + row, tone)
            x += plank
            k += 1
        p.line([(0, y), (w, y)], 0xD2B48C, 1.2)
        y += row
        r += 1
    p.rect(0, wall, w, wall + 6, 0xB48C64)


def map_backdrop(p, s, frame, name):
    """The country the venues lie in: sky, hills, a lake, trees and a path
    winding across the meadow."""
    w, h = s.w, s.h
    gradient(p, 0, 0, w, h * 0.4, 0xA8D8F0, 0xDCF0F8, 32)
    for cx, cy, r in ((0.15, 0.12, 40), (0.2, 0.1, 30), (0.7, 0.16, 44), (0.76, 0.13, 34), (0.45, 0.08, 26)):
        p.circle(w * cx, h * cy, r, 0xFFFFFF)
    p.ellipse(-w * 0.2, h * 0.28, w * 0.6, h * 0.7, 0x9CC88C)
    p.ellipse(w * 0.4, h * 0.25, w * 1.2, h * 0.75, 0x8CBE7C)
    p.rect(0, h * 0.42, w, h, 0xB4DC96)
    p.ellipse(w * 0.62, h * 0.72, w * 0.92, h * 0.92, 0x78B4DC, 0x5A96BE, 3)
    pts = []
    for k in range(41):
        t = k / 40.0
        pts.append((w * t, h * (0.62 + 0.14 * math.sin(t * 2 * math.pi * 1.3))))
    p.line(pts, 0xE6D2A0, 34)
    p.line(pts, 0xF0E1B9, 26)
    for tx, ty in ((0.05, 0.5), (0.12, 0.88), (0.3, 0.47), (0.52, 0.9), (0.95, 0.55), (0.58, 0.5), (0.9, 0.95)):
        p.rect(w * tx - 5, h * ty - 10, w * tx + 5, h * ty + 18, 0x8C6440)
        p.circle(w * tx, h * ty - 24, 26, 0x5A9650)
        p.circle(w * tx - 12, h * ty - 12, 18, 0x64A05A)
    for hx, hy in ((0.22, 0.4), (0.8, 0.42)):
        x, y = w * hx, h * hy
        p.rect(x - 22, y - 20, x + 22, y + 14, 0xFFF5E6, 0xB4A08C, 2)
        p.poly([(x - 28, y - 18), (x + 28, y - 18), (x, y - 44)], 0xC85A50)
        p.rect(x - 6, y - 2, x + 6, y + 14, 0x8C6440)


def card(p, s, frame, name):
    """The invitation: a cream card with a gold double border and roses
    at its corners; the middle is left plain for the text."""
    w, h = s.w, s.h
    p.rect(4, 6, w, h, 0xC8B49A, radius=14)
    p.rect(0, 0, w - 4, h - 6, s.rgb, 0xD2B46E, 2, radius=14)
    p.rect(12, 12, w - 16, h - 18, None, 0xD2B46E, 3, radius=10)
    p.rect(20, 20, w - 24, h - 26, None, 0xE6CD8C, 1.2, radius=8)
    for cx, cy in ((30, 30), (w - 34, 30), (30, h - 36), (w - 34, h - 36)):
        posy(p, cx, cy, 16)
    p.heart(w / 2, 30, 26, 0xE6506E)


def ornate_panel(p, s, frame, name):
    """A dialog's panel: a wooden frame with gold lining, a ribbon over its
    top and posies at the top corners; the face keeps the key colour."""
    w, h = s.w, s.h
    p.rect(0, 12, w, h, 0x8C5A3C, radius=22)
    p.rect(7, 19, w - 7, h - 7, 0xD2B46E, radius=18)
    p.rect(11, 23, w - 11, h - 11, s.rgb, radius=15)
    p.rect(18, 30, w - 18, h - 18, None, lighter(s.rgb, 0.5), 2, radius=12)
    p.poly([(w * 0.2, 0), (w * 0.8, 0), (w * 0.76, 22), (w * 0.8, 44), (w * 0.2, 44), (w * 0.24, 22)], 0xC84664,
           0x8C2846, 2)
    p.line([(w * 0.24, 8), (w * 0.76, 8)], 0xE68CA0, 2)
    posy(p, 28, 36, 18)
    posy(p, w - 28, 36, 18)


def loading_panel(p, s, frame, name):
    """The loading screen's panel: its face of the key colour, a thin rim,
    garlands of hearts along its top and bottom edges."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, darker(s.rgb, 0.4), radius=18)
    p.rect(4, 4, w - 4, h - 4, s.rgb, radius=15)
    for y in (16, h - 16):
        for k in range(11):
            x = w * (0.1 + 0.08 * k)
            p.heart(x, y, 18, 0xFFFFFF if k % 2 else 0xFFD2E6)


def speech_bubble(p, s, frame, name):
    """A speech bubble: a rounded body of the key colour and a tail below
    its left part."""
    w, h = s.w, s.h
    edge = darker(s.rgb, 0.45) if s.rgb != 0xFFFFFF else 0x6E6E82
    body = h * 0.86
    p.poly([(w * 0.16, body - 6), (w * 0.3, body - 6), (w * 0.12, h - 1)], s.rgb, edge, 2)
    p.rect(1, 1, w - 1, body, s.rgb, edge, 2, radius=min(w, h) * 0.18)
    p.poly([(w * 0.17, body - 8), (w * 0.29, body - 8), (w * 0.135, h - 5)], s.rgb)


def thought_balloon(p, s, frame, name):
    """A thought balloon: a cloud of the key colour with two small puffs
    trailing below its left side."""
    w, h = s.w, s.h
    edge = 0x8C8CA0
    body = h * 0.84
    bumps = []
    n = 7
    for k in range(n):
        bumps.append((w * (0.12 + 0.76 * k / (n - 1)), h * 0.14, h * 0.16))
        bumps.append((w * (0.12 + 0.76 * k / (n - 1)), body - h * 0.12, h * 0.14))
    for bx, by, r in bumps:
        p.circle(bx, by, r + 1.5, edge)
    p.rect(w * 0.06, h * 0.12, w * 0.94, body - h * 0.06, edge, radius=h * 0.16)
    for bx, by, r in bumps:
        p.circle(bx, by, r, s.rgb)
    p.rect(w * 0.06 + 1.5, h * 0.12 + 1.5, w * 0.94 - 1.5, body - h * 0.06 - 1.5, s.rgb, radius=h * 0.15)
    p.circle(w * 0.12, h * 0.9, h * 0.06, s.rgb, edge, 1.2)
    p.circle(w * 0.06, h * 0.96, h * 0.035, s.rgb, edge, 1.0)


def text_box(p, s, frame, name):
    """A box for a hint or the tutorial's words: a rounded panel with a
    ribbon border."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, 0xB48C64, radius=16)
    p.rect(4, 4, w - 4, h - 4, 0xE6CD8C, radius=13)
    p.rect(7, 7, w - 7, h - 7, s.rgb, radius=11)
    p.rect(12, 12, w - 12, h - 12, None, lighter(s.rgb, 0.6), 1.5, radius=8)
    for x, y in ((16, 16), (w - 16, 16), (16, h - 16), (w - 16, h - 16)):
        p.heart(x, y, 12, 0xE6506E)


def comic_panel(p, s, frame, name):
    """A comic's picture: a scene of the story drawn over the panel's own
    colour, which stays along both edges."""
    w, h = s.w, s.h
    comic, panel_no = [int(v) for v in name.rsplit("comic", 1)[-1].split("_")]
    p.rect(0, 0, w, h, s.rgb)
    p.rect(0, h * 0.72, w, h, darker(s.rgb, 0.18))
    p.rect(w * 0.06, h * 0.06, w * 0.94, h * 0.94, None, lighter(s.rgb, 0.35), 3, radius=12)
    scene = (comic * 3 + panel_no) % 4
    fh = h * 0.5
    fw = fh * 0.45
    base = h * 0.82 - fh
    if scene == 0:
        figure(p, w * 0.5 - fw * 1.05, base, fw, fh, 0x303040, 0, dress=False, skin=SKINS[1], hair=HAIRS[0],
               shirt=0xFFFFFF, bowtie=0x101018, arms="front")
        figure(p, w * 0.5 + fw * 0.05, base, fw, fh, 0xF8F0FF, 0, skin=SKINS[0], hair=HAIRS[1], style="long",
               veil=True, tiara=True, arms="front")
        p.heart(w * 0.5, base - h * 0.06, h * 0.08, 0xE6506E)
    elif scene == 1:
        figure(p, w * 0.5 - fw / 2, base, fw, fh, 0x40C0A0, 0, hair=0x3C2414, style="bun", collar=0xFF8CB4,
               arms="wave", mouth="grin")
        p.rect(w * 0.5 + fw * 0.35, base + fh * 0.28, w * 0.5 + fw * 0.62, base + fh * 0.46, 0xFFFFFF, 0x6E5032, 2)
    elif scene == 2:
        p.rect(w * 0.3, h * 0.62, w * 0.7, h * 0.82, 0xF5DCB4, 0xB49678, 2, radius=6)
        cake(p, w * 0.5, h * 0.62, w * 0.26, h * 0.36, 0xFFFFFA, 0xFF8CB4)
    else:
        for k, (body, dress) in enumerate(((0xE63232, True), (0x32B432, False), (0x3232E6, True))):
            figure(p, w * (0.3 + 0.2 * k) - fw / 2, base, fw, fh, body, k, dress=dress, skin=SKINS[k],
                   hair=HAIRS[k], style="long" if dress else "short", shirt=None if dress else 0xFFFFFF,
                   arms="up" if k == 1 else "down", mouth="grin")


def status_panel(p, s, frame, name):
    """The status panel at the top left of a level: a cream plaque, whose
    left column holds the level's label and number and whose lower right the
    score (black texts), with a plum band across its upper right under the
    goal's yellow text, so each text stands on a ground it reads on."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, 0x8C5A3C, radius=14)
    p.rect(3, 3, w - 3, h - 3, s.rgb, radius=12)
    p.rect(54, 22, w - 4, 60, 0x5A2346, 0xD2B46E, 2, radius=10)


def round_button(p, s, frame, name):
    """A round button of the key colour with a white glyph."""
    w, h = s.w, s.h
    p.ellipse(0, 0, w, h, darker(s.rgb, 0.45))
    p.ellipse(w * 0.05, h * 0.04, w * 0.95, h * 0.94, lighter(s.rgb, 0.3))
    p.ellipse(w * 0.07, h * 0.08, w * 0.93, h * 0.93, s.rgb)
    glyph = name.rsplit("/", 1)[-1]
    if glyph == "hud_pause":
        for x in (0.36, 0.56):
            p.rect(w * x, h * 0.3, w * (x + 0.1), h * 0.7, 0xFFFFFF, radius=2)
    elif glyph == "hud_boosts":
        # The dance-floor boost: a mirror ball over a music note.
        mirror_ball(p, w * 0.4, h * 0.36, w * 0.17)
        music_note(p, w * 0.66, h * 0.74, h * 0.34, 0xFFFFFF)


def arrow_button(p, s, frame, name):
    """The comics' buttons: back, on, and go."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, darker(s.rgb, 0.45), radius=h * 0.3)
    p.rect(3, 3, w - 3, h - 3, s.rgb, radius=h * 0.26)
    p.rect(6, 5, w - 6, h * 0.45, lighter(s.rgb, 0.2), radius=h * 0.2)
    which = name.rsplit("_", 1)[-1]
    if which == "previous":
        p.poly([(w * 0.3, h * 0.5), (w * 0.6, h * 0.25), (w * 0.6, h * 0.75)], 0xFFFFFF)
    elif which == "next":
        p.poly([(w * 0.7, h * 0.5), (w * 0.4, h * 0.25), (w * 0.4, h * 0.75)], 0xFFFFFF)
    else:
        for x in (0.32, 0.52):
            p.poly([(w * (x + 0.2), h * 0.5), (w * x, h * 0.25), (w * x, h * 0.75)], 0xFFFFFF)


def glow_frame(p, s, frame, name):
    """The light behind a picked or pointed-at button: a soft rounded
    plate of the key colour."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, lighter(s.rgb, 0.5), radius=min(w, h) * 0.2)
    p.rect(2, 2, w - 2, h - 2, s.rgb, radius=min(w, h) * 0.18)


UPGRADE_GLYPHS = {1: "cheese", 2: "cheese", 3: "chicken", 4: "chicken", 5: "chair", 7: "cake", 8: "cake",
                  11: "note", 13: "drink", 19: "chair", 24: "shoe", 25: "shoe", 31: "clipboard", 32: "clipboard"}


def upgrade_icon(p, s, frame, name):
    """An upgrade's button: a rounded plate of its colour showing what it
    improves (a course, chairs, songs, drinks, the server, the planner);
    "more" once and "even more" with a second star."""
    w, h = s.w, s.h
    number = int(name.split("icon_")[-1].split("_")[0])
    pressed = name.endswith("_down")
    panel(p, 0, 0, w, h, s.rgb, radius=18)
    glyph = UPGRADE_GLYPHS.get(number, "star")
    cx, cy = w * 0.5, h * 0.52 + (2 if pressed else 0)
    if glyph in ("cheese", "chicken", "cake"):
        p.ellipse(cx - 40, cy - 18, cx + 40, cy + 26, 0xFFFFFF, 0x9696A0, 1.5)
        course(p, cx, cy + 2, 24, 16, {"cheese": 0xFFDC50, "chicken": 0xC88C3C, "cake": 0xFAF0F0}[glyph], glyph)
    elif glyph == "chair":
        sub = Pen(40, 40)
        chair(sub, Sketch(40, 40, 0xDCB43C if number == 19 else 0x8C6E50, "box"), 0,
              "tables/chair_upgrade" if number == 19 else "tables/chair")
        p.image.alpha_composite(sub.image.resize((64 * SUPERSAMPLE, 64 * SUPERSAMPLE)),
                                (int((cx - 32) * SUPERSAMPLE), int((cy - 34) * SUPERSAMPLE)))
    elif glyph == "note":
        p.ellipse(cx - 26, cy + 8, cx - 6, cy + 24, 0x282832)
        p.ellipse(cx + 6, cy + 2, cx + 26, cy + 18, 0x282832)
        p.line([(cx - 8, cy + 16), (cx - 8, cy - 30)], 0x282832, 4)
        p.line([(cx + 24, cy + 10), (cx + 24, cy - 36)], 0x282832, 4)
        p.poly([(cx - 10, cy - 30), (cx + 26, cy - 36), (cx + 26, cy - 26), (cx - 10, cy - 20)], 0x282832)
    elif glyph == "drink":
        glass(p, cx - 12, cy + 30, 36, 0xA0142D)
        glass(p, cx + 14, cy + 30, 36, 0xFFE696)
    elif glyph == "shoe":
        p.poly([(cx - 34, cy + 16), (cx - 30, cy - 14), (cx - 12, cy - 14), (cx + 6, cy + 2), (cx + 34, cy + 6),
                (cx + 36, cy + 18)], 0xE6506E, 0x8C2846, 2)
        for k in range(3):
            p.line([(cx - 46 - k * 6, cy - 8 + k * 10), (cx - 36 - k * 6, cy - 8 + k * 10)], 0xFFFFFF, 3)
    elif glyph == "clipboard":
        p.rect(cx - 24, cy - 32, cx + 24, cy + 32, 0xB48C5A, 0x6E5032, 2, radius=4)
        p.rect(cx - 18, cy - 24, cx + 18, cy + 28, 0xFFFFFF)
        for k in range(4):
            p.line([(cx - 12, cy - 14 + 11 * k), (cx + 12, cy - 14 + 11 * k)], 0x8C8CA0, 2)
        p.rect(cx - 10, cy - 36, cx + 10, cy - 26, SILVER)
    stars = 2 if number in (2, 4, 8, 25, 32, 19) else 1
    for k in range(stars):
        p.star(w - 20 - k * 22, 20, 10, 4.5, 0xFFE650, 0xB4961E, 1.2)


def venue_cake(p, s, frame, name):
    """A venue on the map: a three-tier cake of the venue's colour on a
    stand, trimmed in white; its middle column is the colour throughout."""
    w, h = s.w, s.h
    c = s.rgb
    p.ellipse(w * 0.02, h * 0.86, w * 0.98, h * 0.99, 0xDCDCE6, 0x9696A0, 2)
    tiers = [(0.06, 0.94, 0.62, 0.92), (0.16, 0.84, 0.34, 0.64), (0.28, 0.72, 0.04, 0.36)]
    for x0, x1, y0, y1 in tiers:
        p.rect(w * x0, h * y0, w * x1, h * y1, c, darker(c, 0.4), 2, radius=8)
        for k in range(5):
            x = w * (x0 + (x1 - x0) * (0.08 + 0.21 * k))
            if abs(x - w / 2) > w * 0.08:
                p.circle(x, h * (y0 + 0.02), w * 0.025, 0xFFFFFF)
        for a, b in ((x0, 0.42), (0.58, x1)):
            p.line([(w * a + 4, h * y1 - 6), (w * b - 4, h * y1 - 6)], lighter(c, 0.5), 3)


# The heroine on the venue map: a portrait in an oval gilt frame at the top
# left of its picture, the rest of the picture clear. The map centres the
# picture on a point of its own and draws her blink at another, so
# tools/make-sample-level.py sizes the picture and registers the blink by
# these numbers: the frame (left, top, right, bottom) and the middle between
# her eyes, in the picture.
MAP_PORTRAIT_SIZE = (232, 472)
MAP_PORTRAIT_FRAME = (8, 0, 112, 160)
MAP_PORTRAIT_HEAD = (60, 52, 44)  # the head's middle, its height and width
MAP_PORTRAIT_EYES = (60, 62)


def clip_ellipse(p, x0, y0, x1, y1):
    """Clears what was drawn outside the ellipse."""
    mask = Image.new("L", p.image.size, 0)
    ImageDraw.Draw(mask).ellipse(Pen._box(x0, y0, x1, y1), fill=255)
    p.image = Image.composite(p.image, Image.new("RGBA", p.image.size, (0, 0, 0, 0)), mask)
    p.draw = ImageDraw.Draw(p.image)


def map_portrait(p, s, frame, name):
    """Her head and shoulders over a cream ground in the frame: her jacket
    of her colour, the pink scarf, dark hair in a bun, eyes open (the blink
    closes them)."""
    x0, y0, x1, y1 = MAP_PORTRAIT_FRAME
    cx, hh, hw = MAP_PORTRAIT_HEAD
    top = MAP_PORTRAIT_EYES[1] - hh * 0.53
    p.ellipse(x0, y0, x1, y1, 0xFFF6E6)
    p.rect(x0, y1 - 50, x1, y1, 0xE6F0F8)
    shoulders = top + hh * 1.05
    p.ellipse(cx - 56, shoulders, cx + 56, y1 + 70, s.rgb, darker(s.rgb, 0.4), 1.2)
    p.rect(cx - 7, top + hh * 0.8, cx + 7, shoulders + 8, SKINS[0])
    p.poly([(cx - 22, shoulders + 2), (cx + 22, shoulders + 2), (cx, shoulders + 26)], 0xFF8CB4, darker(0xFF8CB4, 0.3),
           1.0)
    head(p, cx, top, hw, hh, SKINS[0], 0x3C2414, style="bun", mouth="smile")
    clip_ellipse(p, x0, y0, x1, y1)
    p.ellipse(x0, y0, x1, y1, None, 0xC8A040, 5.0)
    p.ellipse(x0 + 2.5, y0 + 2.5, x1 - 2.5, y1 - 2.5, None, 0xFFE08A, 1.5)


def gray_cake(p, s, frame, name):
    """A level's cake on the level choice, grey until tinted: its bottom
    tier is the picture's whole width."""
    w, h = s.w, s.h
    c = s.rgb
    p.rect(w * 0.26, h * 0.02, w * 0.74, h * 0.36, c, darker(c, 0.3), 1, radius=4)
    p.rect(w * 0.14, h * 0.3, w * 0.86, h * 0.64, c, darker(c, 0.3), 1, radius=4)
    p.rect(0, h * 0.58, w, h, c, darker(c, 0.3), 1, radius=3)
    for y in (0.34, 0.62):
        p.line([(w * 0.2, h * y), (w * 0.8, h * y)], lighter(c, 0.5), 1.5)


def cake_stand(p, s, frame, name):
    """The level choice's cake stand, drawn centred on its cake and under it:
    its plate lies in the picture's lowest rows, under the cake's bottom
    tier (the rows above are empty, so it crosses no tier)."""
    w, h = s.w, s.h
    p.rect(w * 0.44, h - 18, w * 0.56, h - 4, 0xB4B4C8)
    p.ellipse(w * 0.3, h - 8, w * 0.7, h, s.rgb, darker(s.rgb, 0.35), 1)
    p.ellipse(0, h - 32, w, h - 12, s.rgb, darker(s.rgb, 0.35), 1.2)
    p.ellipse(w * 0.08, h - 29, w * 0.92, h - 18, lighter(s.rgb, 0.4))


def banner(p, s, frame, name):
    """A ribbon banner for a name: the middle of the key colour, folded
    ends behind."""
    w, h = s.w, s.h
    fold = darker(s.rgb, 0.25)
    p.poly([(0, h * 0.25), (w * 0.14, h * 0.25), (w * 0.14, h * 0.95), (0, h * 0.95), (w * 0.05, h * 0.6)], fold)
    p.poly([(w, h * 0.25), (w * 0.86, h * 0.25), (w * 0.86, h * 0.95), (w, h * 0.95), (w * 0.95, h * 0.6)], fold)
    p.rect(w * 0.08, h * 0.05, w * 0.92, h * 0.8, s.rgb, 0xD2B46E, 2, radius=4)


# The venue's name banner on the map: the map stands the picture's middle
# 194 pixels below its cake's middle and the middle of the venue's title
# about 30 pixels lower still, so the ribbon fills the picture's lower rows,
# under the title, and the rows above it stay clear.
VENUE_BANNER_RIBBON = (58, 112)  # the ribbon's top and bottom row


def venue_banner(p, s, frame, name):
    """A ribbon as wide as the picture with short folded ends and a face
    of the key colour under the title."""
    w = s.w
    y0, y1 = VENUE_BANNER_RIBBON
    hh = y1 - y0
    fold = darker(s.rgb, 0.25)
    p.poly([(0, y0 + hh * 0.2), (w * 0.06, y0 + hh * 0.2), (w * 0.06, y1), (0, y1), (w * 0.025, y0 + hh * 0.6)], fold)
    p.poly([(w, y0 + hh * 0.2), (w * 0.94, y0 + hh * 0.2), (w * 0.94, y1), (w, y1), (w * 0.975, y0 + hh * 0.6)], fold)
    p.rect(w * 0.04, y0, w * 0.96, y1 - hh * 0.12, s.rgb, 0xD2B46E, 2, radius=6)


def cake_plaque(p, s, frame, name):
    """The plaque on a level's cake, where the level choice writes the
    level's number: cream with a gold edge."""
    w, h = s.w, s.h
    p.ellipse(0.5, 0.5, w - 0.5, h - 0.5, s.rgb, 0xC8A040, 2.0)


def star_picture(p, s, frame, name):
    w, h = s.w, s.h
    p.star(w / 2, h * 0.53, min(w, h) * 0.5, min(w, h) * 0.22, s.rgb, darker(s.rgb, 0.45), max(0.6, w * 0.04))


def medal(p, s, frame, name):
    w, h = s.w, s.h
    p.poly([(w * 0.25, 0), (w * 0.45, 0), (w * 0.55, h * 0.5), (w * 0.35, h * 0.5)], 0x5078FF)
    p.poly([(w * 0.55, 0), (w * 0.75, 0), (w * 0.65, h * 0.5), (w * 0.45, h * 0.5)], 0xFF5050)
    p.circle(w / 2, h * 0.62, w * 0.36, s.rgb, darker(s.rgb, 0.45), 1)
    p.star(w / 2, h * 0.63, w * 0.22, w * 0.1, 0xFFFFFF)


def menu_backdrop(p, s, frame, name):
    """The main menu's garden: sky, a lawn with an aisle between rows of
    white chairs, and a rose arch over the middle, where the buttons
    stand; the band of the greeting stays light."""
    w, h = s.w, s.h
    gradient(p, 0, 0, w, h * 0.5, 0xBEE2F5, 0xF5ECE6, 32)
    for cx, cy, r in ((0.1, 0.1, 34), (0.15, 0.08, 26), (0.88, 0.14, 38), (0.93, 0.1, 28)):
        p.circle(w * cx, h * cy, r, 0xFFFFFF)
    p.ellipse(-w * 0.1, h * 0.36, w * 0.5, h * 0.7, 0xA5D296)
    p.ellipse(w * 0.5, h * 0.34, w * 1.1, h * 0.72, 0x9BCB8C)
    p.rect(0, h * 0.5, w, h, 0xB9DEA0)
    p.poly([(w * 0.44, h * 0.5), (w * 0.56, h * 0.5), (w * 0.68, h), (w * 0.32, h)], 0xF5F0EB)
    p.poly([(w * 0.47, h * 0.5), (w * 0.53, h * 0.5), (w * 0.6, h), (w * 0.4, h)], 0xE6506E)
    for side in (-1, 1):
        for row in range(4):
            y = h * (0.56 + row * 0.1)
            for k in range(3):
                x = w * 0.5 + side * w * (0.22 + 0.06 * k + row * 0.025)
                size = 14 + row * 4
                p.rect(x - size / 2, y - size, x + size / 2, y, 0xFFFFFF, 0xC8C8D2, 1.5, radius=3)
                p.rect(x - size / 2 - 2, y - size * 0.2, x + size / 2 + 2, y + 2, 0xFAFAFA, 0xC8C8D2, 1.5)
    for tx in (0.04, 0.96):
        p.rect(w * tx - 10, h * 0.42, w * tx + 10, h * 0.72, 0xA07850)
        p.circle(w * tx, h * 0.36, 70, 0x6EAA5F)
        p.circle(w * tx + 30, h * 0.44, 50, 0x78B468)
    # The arch: two posts and a half ring, wound with leaves and roses.
    ax0, ax1, top = w * 0.33, w * 0.67, h * 0.2
    for x in (ax0, ax1):
        p.rect(x - 12, top + (ax1 - ax0) / 2 * 0.55, x + 12, h * 0.96, 0xFFFFFF, 0xD2D2DC, 2)
    p.arc(ax0 - 12, top, ax1 + 12, top + (ax1 - ax0) * 1.1, 180, 360, 0xFFFFFF, 24)
    for k in range(15):
        a = math.pi + math.pi * k / 14
        rx, ry = (ax1 - ax0) / 2, (ax1 - ax0) * 0.55
        x, y = (ax0 + ax1) / 2 + math.cos(a) * rx, top + ry + math.sin(a) * ry
        leaf(p, x, y, 22, k * 47 % 360)
        rose(p, x, y, 10, (0xF07896, 0xFFFFFF, 0xF5A0B4)[k % 3])
    for x in (ax0, ax1):
        for k in range(6):
            y = top + (ax1 - ax0) * 0.55 + 40 + k * 60
            leaf(p, x, y, 20, 200 + k * 40)
            rose(p, x + (6 if k % 2 else -6), y, 9, (0xF07896, 0xFFFFFF)[k % 2])


# ---------------------------------------------------------------- icons

def heart_icon(p, s, frame, name):
    """A heart filling the picture, its colour to its lower tip."""
    w, h = s.w, s.h
    # The heart's outline spans 29/34 of its size in height, a little
    # under half of it above the centre: its tip is near the bottom edge.
    size = min(w, h * 34.0 / 29.0) * 0.98
    p.heart(w / 2, h - 1.0 - 14.5 * size / 34.0, size, s.rgb, darker(s.rgb, 0.35), max(0.5, w * 0.03))
    p.ellipse(w * 0.22, h * 0.16, w * 0.38, h * 0.3, lighter(s.rgb, 0.5))


def star_icon(p, s, frame, name):
    w, h = s.w, s.h
    p.star(w / 2, h * 0.54, min(w, h) * 0.5, min(w, h) * 0.24, s.rgb, darker(s.rgb, 0.4), max(0.5, w * 0.03))


def flash_icon(p, s, frame, name):
    w, h = s.w, s.h
    p.star(w / 2, h / 2, w * 0.5, w * 0.24, lighter(s.rgb, 0.4), points=12, turn=0)
    p.star(w / 2, h / 2, w * 0.42, w * 0.2, s.rgb, points=8, turn=22.5)
    p.circle(w / 2, h / 2, w * 0.18, 0xFFFFFF)


def petal(p, s, frame, name):
    w, h = s.w, s.h
    p.poly([(w * 0.5, h * 0.02), (w * 0.85, h * 0.35), (w * 0.75, h * 0.8), (w * 0.5, h * 0.98), (w * 0.25, h * 0.8),
            (w * 0.15, h * 0.35)], s.rgb, darker(s.rgb, 0.25), 0.6)
    p.line([(w * 0.5, h * 0.2), (w * 0.5, h * 0.8)], lighter(s.rgb, 0.4), 0.8)


def steam_puff(p, s, frame, name):
    """A puff of steam: round clouds over a shade a little darker below,
    pale, so that a particle's colour tints it."""
    w, h = s.w, s.h
    blobs = ((0.28, 0.6, 0.24), (0.52, 0.4, 0.3), (0.74, 0.6, 0.22), (0.5, 0.66, 0.26))
    for cx, cy, r in blobs:
        p.circle(w * cx, h * cy + h * 0.05, min(w, h) * r, darker(s.rgb, 0.15))
    for cx, cy, r in blobs:
        p.circle(w * cx, h * cy, min(w, h) * r, s.rgb)
    p.circle(w * 0.44, h * 0.32, min(w, h) * 0.1, lighter(s.rgb, 0.6))


def anger_mark(p, s, frame, name):
    """The cartoon sign of a temper: four thick curved strokes, one in each
    corner, bowed towards the middle, over a darker edge."""
    w, h = s.w, s.h
    r = min(w, h) * 0.3
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        cx, cy = w / 2 + sx * r * 1.45, h / 2 + sy * r * 1.45
        towards = math.degrees(math.atan2(-sy, -sx))
        box = (cx - r, cy - r, cx + r, cy + r)
        p.arc(*box, towards - 50, towards + 50, darker(s.rgb, 0.45), min(w, h) * 0.2)
        p.arc(*box, towards - 46, towards + 46, s.rgb, min(w, h) * 0.13)


def spark(p, s, frame, name):
    """A twinkle: a four-pointed star with a bright core, pale, so that a
    particle's colour tints it."""
    w, h = s.w, s.h
    p.star(w / 2, h / 2, min(w, h) * 0.5, min(w, h) * 0.13, s.rgb, points=4, turn=-90.0)
    p.circle(w / 2, h / 2, min(w, h) * 0.2, lighter(s.rgb, 0.6))


def confetti_piece(p, s, frame, name):
    """A scrap of paper ribbon with a fold line, pale, so that a particle's
    colour tints it."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, s.rgb, radius=min(w, h) * 0.2)
    p.line([(w * 0.5, 0), (w * 0.5, h)], darker(s.rgb, 0.2), max(0.5, w * 0.08))


def cross_icon(p, s, frame, name):
    w, h = s.w, s.h
    p.line([(w * 0.18, h * 0.18), (w * 0.82, h * 0.82)], darker(s.rgb, 0.4), w * 0.28)
    p.line([(w * 0.82, h * 0.18), (w * 0.18, h * 0.82)], darker(s.rgb, 0.4), w * 0.28)
    p.line([(w * 0.2, h * 0.2), (w * 0.8, h * 0.8)], s.rgb, w * 0.2)
    p.line([(w * 0.8, h * 0.2), (w * 0.2, h * 0.8)], s.rgb, w * 0.2)


def chair_icon(p, s, frame, name):
    """A seat in the seating wish's icon: a chair on a round badge."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, lighter(s.rgb, 0.6), darker(s.rgb, 0.4), 1, radius=w * 0.2)
    sub = Sketch(w, h, s.rgb, "box")
    inner = Pen(w, h)
    chair(inner, sub, 0, name)
    small = inner.image.resize((int(w * SUPERSAMPLE * 0.8), int(h * SUPERSAMPLE * 0.8)))
    p.image.alpha_composite(small, (int(w * SUPERSAMPLE * 0.1), int(h * SUPERSAMPLE * 0.1)))


def alone_icon(p, s, frame, name):
    """A guest alone: one figure's head and shoulders in a grey disc."""
    w, h = s.w, s.h
    p.circle(w / 2, h / 2, w / 2, s.rgb, darker(s.rgb, 0.4), 1)
    p.circle(w / 2, h * 0.38, w * 0.16, 0xFFFFFF)
    p.chord(w * 0.22, h * 0.56, w * 0.78, h * 1.05, 180, 360, 0xFFFFFF)


def head_icon(p, s, frame, name):
    """A guest type's head on a badge of the type's colour."""
    w, h = s.w, s.h
    t = int(name.rsplit("_", 1)[-1])
    look = GUEST_LOOKS[t % len(GUEST_LOOKS)]
    p.rect(0, 0, w, h, s.rgb, darker(s.rgb, 0.45), 1, radius=w * 0.2)
    p.chord(w * 0.14, h * 0.7, w * 0.86, h * 1.3, 180, 360, lighter(s.rgb, 0.3))
    if look.get("style") == "long":
        p.rect(w * 0.24, h * 0.2, w * 0.76, h * 0.78, look["hair"], radius=w * 0.12)
    head(p, w / 2, h * 0.12, w * 0.48, h * 0.58, look["skin"], look["hair"], look.get("style", "short"))


def last_guest_sign(p, s, frame, name):
    """The sign for the last guest of the line: a banner with a guest and
    a flag."""
    banner(p, s, frame, name)
    w, h = s.w, s.h
    p.line([(w * 0.82, h * 0.15), (w * 0.82, h * 0.72)], 0x3C3C3C, 2)
    p.poly([(w * 0.82, h * 0.15), (w * 0.9, h * 0.22), (w * 0.82, h * 0.3)], 0xE63C3C)
    p.circle(w * 0.18, h * 0.3, h * 0.1, 0xFFFFFF)
    p.chord(w * 0.13, h * 0.42, w * 0.23, h * 0.9, 180, 360, 0xFFFFFF)


def glow(p, s, frame, name):
    w, h = s.w, s.h
    for k in range(8):
        t = k / 8.0
        p.ellipse(w * t * 0.4, h * t * 0.4, w * (1 - t * 0.4), h * (1 - t * 0.4),
                  rgba(s.rgb, int(60 + 195 * t)))


def arrow_left(p, s, frame, name):
    w, h = s.w, s.h
    pts = [(w, h * 0.3), (w * 0.45, h * 0.3), (w * 0.45, 0), (0, h * 0.5), (w * 0.45, h), (w * 0.45, h * 0.7),
           (w, h * 0.7)]
    p.poly(pts, s.rgb, darker(s.rgb, 0.4), 1.5)


def floor_ring(p, s, frame, name):
    """The ring under a selected character's feet."""
    w, h = s.w, s.h
    p.ellipse(0, 0, w, h, lighter(s.rgb, 0.5))
    p.ellipse(w * 0.06, h * 0.12, w * 0.94, h * 0.88, s.rgb)


def pointing_hand(p, s, frame, name):
    """The tutorial's hand: a fist with the forefinger pointing up, tapping
    from frame to frame."""
    w, h = s.w, s.h
    dy = [0, 3, 6][frame % 3]
    edge = darker(s.rgb, 0.4)
    p.rect(w * 0.42, h * 0.04 + dy, w * 0.58, h * 0.5 + dy, s.rgb, edge, 1, radius=w * 0.08)
    p.rect(w * 0.28, h * 0.4 + dy, w * 0.8, h * 0.82 + dy, s.rgb, edge, 1, radius=w * 0.14)
    for k in range(3):
        p.line([(w * (0.6 + 0.0), h * (0.5 + 0.1 * k) + dy), (w * 0.76, h * (0.5 + 0.1 * k) + dy)], edge, 0.8)
    p.rect(w * 0.34, h * 0.82 + dy, w * 0.74, min(h, h * 0.98 + dy), 0x3C78C8)


def request_bubble(p, s, frame, name):
    """The planner's bubbles: a round bubble of the key colour with an
    exclamation mark (help needed) or a tick (done)."""
    w, h = s.w, s.h
    p.poly([(w * 0.3, h * 0.8), (w * 0.5, h * 0.86), (w * 0.2, h)], s.rgb, darker(s.rgb, 0.4), 1)
    p.circle(w / 2, h * 0.46, w * 0.44, s.rgb, darker(s.rgb, 0.4), 1.5)
    p.poly([(w * 0.31, h * 0.84), (w * 0.48, h * 0.84), (w * 0.23, h * 0.97)], s.rgb)
    if name.endswith("alert"):
        p.rect(w * 0.44, h * 0.16, w * 0.56, h * 0.5, 0xFFFFFF, radius=w * 0.05)
        p.circle(w / 2, h * 0.64, w * 0.07, 0xFFFFFF)
    else:
        p.line([(w * 0.3, h * 0.46), (w * 0.45, h * 0.62), (w * 0.72, h * 0.28)], 0xFFFFFF, w * 0.1)


def check_icon(p, s, frame, name):
    w, h = s.w, s.h
    p.circle(w / 2, h / 2, w / 2, s.rgb, darker(s.rgb, 0.4), 1)
    p.line([(w * 0.26, h * 0.5), (w * 0.44, h * 0.7), (w * 0.76, h * 0.3)], 0xFFFFFF, w * 0.12)


def heart_burst(p, s, frame, name):
    """Hearts flying out from the middle, further on each frame."""
    w, h = s.w, s.h
    spread = (0.18, 0.28, 0.36)[frame % 3]
    p.circle(w / 2, h / 2, w * (0.16 - 0.03 * frame), lighter(s.rgb, 0.5))
    for k in range(6):
        a = 2 * math.pi * k / 6 + 0.3
        p.heart(w / 2 + math.cos(a) * w * spread, h / 2 + math.sin(a) * h * spread, w * (0.22 - 0.03 * frame),
                s.rgb if k % 2 else lighter(s.rgb, 0.3))


def fire(p, s, frame, name):
    """Flames licking up, their shape shifting from frame to frame."""
    w, h = s.w, s.h
    sway = (-0.05, 0.0, 0.05)[frame % 3]
    for scale, colour in ((1.0, darker(s.rgb, 0.15)), (0.8, s.rgb), (0.5, 0xFFD23C), (0.25, 0xFFF5B4)):
        base = h * 0.98
        top = h * (1 - 0.96 * scale)
        half = w * 0.45 * scale
        rise = base - top
        pts = [(w / 2 - half, base), (w / 2 - half * 1.05, base - rise * 0.4),
               (w / 2 - half * 0.5 + w * sway, base - rise * 0.7), (w / 2 - half * 0.3, base - rise * 0.55),
               (w / 2 + w * sway * 2, top), (w / 2 + half * 0.35, base - rise * 0.6),
               (w / 2 + half * 0.6 - w * sway, base - rise * 0.8), (w / 2 + half * 1.05, base - rise * 0.4),
               (w / 2 + half, base)]
        p.poly(pts, colour)
        p.ellipse(w / 2 - half, base - half * 0.9, w / 2 + half, base + half * 0.2, colour)


def mirror_ball(p, cx, cy, r):
    """A mirror ball on its string: a silver disc of small facets with a
    bright glint."""
    p.line([(cx, cy - r * 1.6), (cx, cy - r)], 0xFFFFFF, max(0.5, r * 0.12))
    p.circle(cx, cy, r, 0xDCE1EB, 0x8C96AA, max(0.5, r * 0.1))
    for k in (-0.5, 0.0, 0.5):
        p.line([(cx - r * 0.9, cy + r * k), (cx + r * 0.9, cy + r * k)], 0xA0AABE, max(0.5, r * 0.06))
        p.line([(cx + r * k, cy - r * 0.9), (cx + r * k, cy + r * 0.9)], 0xA0AABE, max(0.5, r * 0.06))
    p.star(cx - r * 0.35, cy - r * 0.35, r * 0.45, r * 0.12, 0xFFFFFF, points=4, turn=-90.0)


def music_note(p, cx, bottom, size, colour):
    """A pair of quavers joined by their beam, their heads on `bottom`."""
    for dx in (-size * 0.45, 0.0):
        p.ellipse(cx + dx - size * 0.2, bottom - size * 0.16, cx + dx + size * 0.14, bottom + size * 0.08, colour)
        p.line([(cx + dx + size * 0.11, bottom - size * 0.04), (cx + dx + size * 0.11, bottom - size * 0.9)], colour,
               max(0.5, size * 0.08))
    p.poly([(cx - size * 0.36, bottom - size * 0.9), (cx + size * 0.15, bottom - size * 0.9),
            (cx + size * 0.15, bottom - size * 0.74), (cx - size * 0.36, bottom - size * 0.74)], colour)


def boost_icon(p, s, frame, name):
    """A boost's icon: a round plate of the key colour with what the boost
    gives on it: a clock and a plus (more time), a smiling face with
    closed eyes (calm guests), a chair under a light bulb (a seating
    tip)."""
    w, h = s.w, s.h
    r = min(w, h) * 0.5
    cx, cy = w / 2, h / 2
    p.circle(cx, cy, r, darker(s.rgb, 0.45))
    p.circle(cx, cy, r * 0.9, s.rgb)
    ink = 0x282832
    if name.endswith("extratime"):
        p.circle(cx - r * 0.08, cy + r * 0.06, r * 0.58, 0xFFFFFF, ink, r * 0.08)
        for k in range(12):
            a = math.radians(k * 30)
            p.circle(cx - r * 0.08 + math.cos(a) * r * 0.46, cy + r * 0.06 + math.sin(a) * r * 0.46, r * 0.04, ink)
        p.line([(cx - r * 0.08, cy + r * 0.06), (cx - r * 0.08, cy - r * 0.32)], ink, r * 0.08)
        p.line([(cx - r * 0.08, cy + r * 0.06), (cx + r * 0.2, cy + r * 0.2)], ink, r * 0.08)
        p.circle(cx + r * 0.5, cy - r * 0.5, r * 0.3, 0x50C850, darker(0x50C850, 0.4), r * 0.05)
        p.rect(cx + r * 0.34, cy - r * 0.54, cx + r * 0.66, cy - r * 0.46, 0xFFFFFF)
        p.rect(cx + r * 0.46, cy - r * 0.66, cx + r * 0.54, cy - r * 0.34, 0xFFFFFF)
    elif name.endswith("calmguests"):
        p.circle(cx, cy, r * 0.6, 0xFFDCB4, darker(0xFFDCB4, 0.4), r * 0.05)
        for x in (-0.24, 0.24):
            p.arc(cx + r * (x - 0.14), cy - r * 0.2, cx + r * (x + 0.14), cy + r * 0.02, 0, 180, ink, r * 0.06)
        p.arc(cx - r * 0.3, cy - r * 0.05, cx + r * 0.3, cy + r * 0.38, 20, 160, ink, r * 0.07)
        for x in (-0.38, 0.38):
            p.circle(cx + r * x, cy + r * 0.14, r * 0.09, 0xF5A0AA)
        for k, (x, y) in enumerate(((0.46, -0.62), (0.62, -0.78))):
            size = r * (0.14 + 0.06 * k)
            p.line([(cx + r * x, cy + r * y), (cx + r * x + size, cy + r * y), (cx + r * x, cy + r * y + size),
                    (cx + r * x + size, cy + r * y + size)], 0xFFFFFF, r * 0.05)
    else:
        sub = Pen(40, 40)
        chair(sub, Sketch(40, 40, 0x8C6E50, "box"), 0, "tables/chair")
        size = int(r * 1.1)
        p.image.alpha_composite(sub.image.resize((size * SUPERSAMPLE, size * SUPERSAMPLE)),
                                (int((cx - size / 2) * SUPERSAMPLE), int((cy - size * 0.3) * SUPERSAMPLE)))
        bx, by = cx + r * 0.36, cy - r * 0.42
        p.circle(bx, by, r * 0.24, 0xFFF078, darker(0xFFF078, 0.45), r * 0.04)
        p.rect(bx - r * 0.1, by + r * 0.2, bx + r * 0.1, by + r * 0.34, SILVER)
        for a in (-150, -90, -30):
            t = math.radians(a)
            p.line([(bx + math.cos(t) * r * 0.32, by + math.sin(t) * r * 0.32),
                    (bx + math.cos(t) * r * 0.44, by + math.sin(t) * r * 0.44)], 0xFFFFFF, r * 0.05)


def dance_floor_boost(p, s, frame, name):
    """The dance-floor boost's picture in the boost menu: a round plate of
    the key colour, a mirror ball over it and a couple dancing on a floor
    of coloured tiles at its foot."""
    w, h = s.w, s.h
    p.circle(w / 2, h / 2, min(w, h) * 0.5, darker(s.rgb, 0.45))
    p.circle(w / 2, h / 2, min(w, h) * 0.47, s.rgb)
    tiles = (0xFFD24A, 0x5AC8FF, 0x8CE65A, 0xFF8CB4)
    for row in range(2):
        for k in range(6):
            x0 = w * (0.2 + 0.1 * k - 0.03 * row)
            y0 = h * (0.74 + 0.08 * row)
            p.poly([(x0, y0), (x0 + w * 0.1, y0), (x0 + w * 0.1 - w * 0.03, y0 + h * 0.08),
                    (x0 - w * 0.03, y0 + h * 0.08)], tiles[(k + row) % 4])
    mirror_ball(p, w * 0.5, h * 0.24, w * 0.1)
    for k, (x, body) in enumerate(((0.4, 0xFFFFFF), (0.6, 0x303040))):
        cx = w * x
        p.circle(cx, h * 0.46, w * 0.045, 0xF0C8A0)
        p.poly([(cx - w * 0.06, h * 0.76), (cx + w * 0.06, h * 0.76), (cx + w * 0.03, h * 0.52),
                (cx - w * 0.03, h * 0.52)], body, darker(body, 0.3) if k else 0xB4B4C8, 0.8)
        p.line([(cx, h * 0.56), (cx + (w * 0.08 if k == 0 else -w * 0.08), h * 0.5)], 0xF0C8A0, max(0.5, w * 0.02))
        p.line([(cx, h * 0.56), (cx + (-w * 0.09 if k == 0 else w * 0.09), h * 0.44)], 0xF0C8A0,
               max(0.5, w * 0.02))
    music_note(p, w * 0.8, h * 0.42, h * 0.16, 0xFFFFFF)
    music_note(p, w * 0.24, h * 0.34, h * 0.12, 0xFFFFFF)


def flame(p, s, frame, name):
    """A tongue of flame, pale, so that a particle's colour tints it: a
    white heart in a paler body."""
    w, h = s.w, s.h
    for scale, colour in ((1.0, s.rgb), (0.55, lighter(s.rgb, 0.7))):
        half = w * 0.5 * scale
        base = h * 0.98
        top = h * (1 - 0.96 * scale)
        p.poly([(w / 2 - half, base - half * 0.6), (w / 2 - half * 0.4, base - (base - top) * 0.55),
                (w / 2, top), (w / 2 + half * 0.4, base - (base - top) * 0.55), (w / 2 + half, base - half * 0.6)],
               colour)
        p.ellipse(w / 2 - half, base - half * 1.2, w / 2 + half, base, colour)


def boost_meter(p, s, frame, name):
    """The confetti blaster: a party popper at the right end, its mouth at
    the top right corner, where its confetti bursts out, and a gauge of
    seven cells along the rest, as many lit as the frame counts; with the
    last one lit, confetti waits at the popper's mouth."""
    w, h = s.w, s.h
    gauge = w - h * 1.1
    p.rect(0, h * 0.2, gauge, h * 0.9, 0x3C3C46, 0x1E1E28, 1, radius=h * 0.25)
    cell = (gauge - 6) / 7.0
    for k in range(7):
        x = 3 + k * cell
        p.rect(x + 1, h * 0.32, x + cell - 1, h * 0.78, s.rgb if k <= frame else 0x5A5A64, radius=2)
    # The popper: a striped cone lying from the gauge's end up to the
    # corner, its open end a gold rim.
    tip = (gauge - h * 0.05, h * 0.86)
    mouth = [(w - h * 0.62, h * 0.1), (w - h * 0.02, h * 0.62)]
    p.poly([tip, mouth[1], mouth[0]], 0xE6506E, darker(0xE6506E, 0.45), 1)
    for t in (0.35, 0.65):
        a = (tip[0] + (mouth[0][0] - tip[0]) * t, tip[1] + (mouth[0][1] - tip[1]) * t)
        b = (tip[0] + (mouth[1][0] - tip[0]) * t, tip[1] + (mouth[1][1] - tip[1]) * t)
        p.line([a, b], 0xFFD24A, max(1.0, h * 0.08))
    p.line(mouth, 0xFFD24A, max(1.0, h * 0.12))
    if frame >= 6:
        for k, (fx, fy) in enumerate(((0.9, 0.14), (0.97, 0.3), (0.82, 0.06))):
            p.rect(w * fx - 2, h * fy - 1.5, w * fx + 2, h * fy + 1.5, (0x5AC8FF, 0xFFD24A, 0x8CE65A)[k], radius=1)


def dog(p, s, frame, name):
    """A dog running about the hall: body, head with a floppy ear, legs and
    a wagging tail."""
    w, h = s.w, s.h
    c = s.rgb
    edge = darker(c, 0.45)
    step = 3 if frame % 2 else -3
    for x, d in ((0.28, step), (0.38, -step), (0.62, step), (0.72, -step)):
        p.line([(w * x, h * 0.6), (w * x + d, h * 0.92)], edge, w * 0.07)
        p.line([(w * x, h * 0.6), (w * x + d, h * 0.9)], c, w * 0.05)
    p.line([(w * 0.2, h * 0.45), (w * 0.06, h * (0.2 if frame % 2 else 0.3))], c, w * 0.05)
    p.ellipse(w * 0.16, h * 0.32, w * 0.8, h * 0.7, c, edge, 1)
    p.ellipse(w * 0.3, h * 0.42, w * 0.55, h * 0.64, lighter(c, 0.35))
    p.ellipse(w * 0.64, h * 0.1, w * 0.96, h * 0.48, c, edge, 1)
    p.ellipse(w * 0.82, h * 0.3, w * 1.0, h * 0.46, lighter(c, 0.3))
    p.circle(w * 0.97, h * 0.35, w * 0.025, 0x1E1E1E)
    p.circle(w * 0.82, h * 0.24, w * 0.02, 0x1E1E1E)
    p.ellipse(w * 0.64, h * 0.12, w * 0.74, h * 0.44, darker(c, 0.25))
    p.line([(w * 0.7, h * 0.48), (w * 0.8, h * 0.5)], 0xE63C3C, 1.5)


def pigeons(p, s, frame, name):
    """Two pigeons pecking, heads up and down by turns."""
    w, h = s.w, s.h
    c = s.rgb
    for k, x in enumerate((0.28, 0.72)):
        down = (frame + k) % 2
        cx = w * x
        p.line([(cx - 3, h * 0.78), (cx - 4, h * 0.95)], 0xE6785A, 1.5)
        p.line([(cx + 3, h * 0.78), (cx + 4, h * 0.95)], 0xE6785A, 1.5)
        p.ellipse(cx - w * 0.18, h * 0.35, cx + w * 0.14, h * 0.82, c, darker(c, 0.4), 1)
        p.poly([(cx - w * 0.16, h * 0.5), (cx - w * 0.26, h * 0.45), (cx - w * 0.24, h * 0.62)], darker(c, 0.2))
        p.ellipse(cx - w * 0.08, h * 0.45, cx + w * 0.08, h * 0.7, darker(c, 0.15))
        hy = h * (0.5 if down else 0.22)
        p.circle(cx + w * 0.14, hy, h * 0.12, 0x788296, darker(c, 0.4), 1)
        p.circle(cx + w * 0.16, hy - h * 0.03, 1.2, 0x1E1E1E)
        p.poly([(cx + w * 0.2, hy), (cx + w * 0.26, hy + h * 0.04), (cx + w * 0.2, hy + h * 0.06)], 0xE6A03C)
        p.ellipse(cx + w * 0.06, hy + h * 0.06, cx + w * 0.16, hy + h * 0.18, 0x78B48C)


def exit_sign(p, s, frame, name):
    """The exit sign: a lit panel of the state's colour, a figure running
    for a door at its left, the right part plain."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, darker(s.rgb, 0.5), radius=5)
    p.rect(2, 2, w - 2, h - 2, s.rgb, radius=4)
    p.rect(w * 0.06, h * 0.18, w * 0.24, h * 0.84, 0xFFFFFF)
    p.rect(w * 0.09, h * 0.24, w * 0.21, h * 0.84, s.rgb)
    ink = 0xFFFFFF
    cx = w * 0.38
    p.circle(cx + 3, h * 0.22, h * 0.08, ink)
    p.line([(cx + 1, h * 0.34), (cx - 3, h * 0.6)], ink, 3)
    p.line([(cx - 3, h * 0.6), (cx - 10, h * 0.84)], ink, 2.5)
    p.line([(cx - 3, h * 0.6), (cx + 6, h * 0.72), (cx + 4, h * 0.88)], ink, 2.5)
    p.line([(cx - 9, h * 0.42), (cx + 1, h * 0.38), (cx + 10, h * 0.48)], ink, 2.2)
    p.poly([(w * 0.52, h * 0.4), (w * 0.62, h * 0.4), (w * 0.62, h * 0.28), (w * 0.74, h * 0.5), (w * 0.62, h * 0.72),
            (w * 0.62, h * 0.6), (w * 0.52, h * 0.6)], ink)


def rays(p, s, frame, name):
    """A wheel of rays: a round glow with sixteen rays around it, one
    pointing straight up."""
    w, h = s.w, s.h
    for k in range(16):
        a = -math.pi / 2 + 2 * math.pi * k / 16
        d = 0.07
        p.poly([(w / 2, h / 2), (w / 2 + math.cos(a - d) * w * 0.5, h / 2 + math.sin(a - d) * h * 0.5),
                (w / 2 + math.cos(a + d) * w * 0.5, h / 2 + math.sin(a + d) * h * 0.5)], s.rgb)
    p.circle(w / 2, h / 2, w * 0.34, s.rgb)


def badge(p, s, frame, name):
    """The expert's badge: a rosette with ribbons and a star."""
    w, h = s.w, s.h
    banner(p, s, frame, name)
    p.star(w * 0.5, h * 0.44, h * 0.3, h * 0.13, 0xFFD700, 0xB4961E, 1)


def blink(p, s, frame, name):
    """A blink laid over a face: two closed eyes, their lashes down."""
    w, h = s.w, s.h
    for x in (0.28, 0.72):
        p.ellipse(w * (x - 0.18), h * 0.2, w * (x + 0.18), h * 0.8, s.rgb, darker(s.rgb, 0.3), 1)
        p.arc(w * (x - 0.16), h * 0.1, w * (x + 0.16), h * 0.7, 20, 160, 0x2A1E1E, max(1, h * 0.08))


def frown(p, s, frame, name):
    """The planner's frown: knitted brows over a down-turned mouth, thick
    enough to fill the middle."""
    w, h = s.w, s.h
    p.line([(w * 0.05, h * 0.35), (w * 0.4, h * 0.5)], s.rgb, h * 0.2)
    p.line([(w * 0.95, h * 0.35), (w * 0.6, h * 0.5)], s.rgb, h * 0.2)
    p.rect(w * 0.36, h * 0.38, w * 0.64, h * 0.7, s.rgb, radius=h * 0.1)
    p.arc(w * 0.25, h * 0.55, w * 0.75, h * 1.4, 200, 340, s.rgb, h * 0.12)


def loading_spinner(p, s, frame, name):
    """The loading wheel: eight dots around a disc, one lit per frame."""
    w, h = s.w, s.h
    p.circle(w / 2, h / 2, w * 0.28, s.rgb, darker(s.rgb, 0.4), 1)
    p.heart(w / 2, h / 2, w * 0.26, 0xFFFFFF)
    for k in range(8):
        a = -math.pi / 2 + 2 * math.pi * k / 8
        lit = k == frame % 8
        p.circle(w / 2 + math.cos(a) * w * 0.4, h / 2 + math.sin(a) * h * 0.4, w * (0.09 if lit else 0.06),
                 0xFFFFFF if lit else lighter(s.rgb, 0.3))


def photo(p, s, frame, name):
    """The picture the planner shows: a framed photo of a couple."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, 0xFFFFFF, 0xB4B4B4, 1, radius=3)
    p.rect(w * 0.08, h * 0.08, w * 0.92, h * 0.78, s.rgb)
    figure(p, w * 0.22, h * 0.14, w * 0.26, h * 0.6, 0x303040, 0, dress=False, skin=SKINS[1], hair=HAIRS[0],
           shirt=0xFFFFFF, bowtie=0x101018)
    figure(p, w * 0.52, h * 0.14, w * 0.26, h * 0.6, 0xF8F0FF, 0, skin=SKINS[0], hair=HAIRS[1], style="long",
           veil=True)


BAND_RIMS = {"1": 0x3CB450, "2": 0xE6A028, "3": 0xDC3232}


def request_balloon(p, s, frame, name):
    """A guest's request balloon: a round cloud of the key colour over the
    guest's head, two puffs trailing down to its lower right, where the
    head is. Its rim shows the guest's mood: green while content, amber
    when waiting long, red when about to give up (the name's last digit)."""
    w, h = s.w, s.h
    rim = BAND_RIMS.get(name[-1], 0x8C8CA0)
    top, bottom = h * 0.08, h * 0.74
    bumps = [(w * 0.3, h * 0.18, h * 0.14), (w * 0.56, h * 0.15, h * 0.14), (w * 0.8, h * 0.3, h * 0.13),
             (w * 0.82, h * 0.54, h * 0.12), (w * 0.58, h * 0.66, h * 0.13), (w * 0.32, h * 0.64, h * 0.13),
             (w * 0.15, h * 0.42, h * 0.13)]
    for bx, by, r in bumps:
        p.circle(bx, by, r + 2, rim)
    p.ellipse(w * 0.1, top, w * 0.9, bottom, rim)
    for bx, by, r in bumps:
        p.circle(bx, by, r, s.rgb)
    p.ellipse(w * 0.1 + 2, top + 2, w * 0.9 - 2, bottom - 2, s.rgb)
    p.circle(w * 0.7, h * 0.84, h * 0.05, s.rgb, rim, 1.5)
    p.circle(w * 0.76, h * 0.94, h * 0.03, s.rgb, rim, 1.2)
    if name.startswith("ui/request_bubble"):
        # No course or wish of its own: three dots, the guest waiting.
        for k in range(3):
            p.circle(w * (0.34 + 0.16 * k), h * 0.42, w * 0.045, darker(rim, 0.2))


def food_icon(p, s, frame, name):
    """The course a guest asks for. The picture is laid over the balloon
    from near its top-left corner, so the food is drawn in its middle, as
    large as the balloon's body holds, with the rest left clear."""
    c = s.rgb
    side = s.w * 0.5
    x0, y0 = s.w * 0.5 - side / 2, s.h * 0.5 - side / 2
    w = h = side

    def at(fx, fy):
        return x0 + w * fx, y0 + h * fy

    if name.endswith("cheese"):
        p.poly([at(0.08, 0.7), at(0.92, 0.42), at(0.92, 0.86), at(0.08, 0.9)], c, darker(c, 0.4), 1)
        p.poly([at(0.08, 0.7), at(0.92, 0.42), at(0.7, 0.28)], lighter(c, 0.4), darker(c, 0.4), 1)
        for fx, fy, r in ((0.3, 0.8, 0.06), (0.55, 0.66, 0.08), (0.78, 0.74, 0.05)):
            p.circle(*at(fx, fy), w * r, darker(c, 0.2))
    elif name.endswith("chicken"):
        # The bone with a grey rim, which shows it on the pale balloon.
        for colour, grow in ((BONE_RIM, w * 0.025), (0xF5EBD2, 0.0)):
            p.line([at(0.62, 0.62), at(0.86, 0.86)], colour, w * 0.1 + grow * 2)
            p.circle(*at(0.84, 0.92), w * 0.07 + grow, colour)
            p.circle(*at(0.92, 0.84), w * 0.07 + grow, colour)
        p.ellipse(*at(0.08, 0.1), *at(0.74, 0.74), c, darker(c, 0.4), 1)
        p.ellipse(*at(0.2, 0.2), *at(0.44, 0.38), lighter(c, 0.35))
    elif name.endswith("cakebites"):
        p.ellipse(*at(0.0, 0.46), *at(1.0, 1.0), 0xFFFFFF, 0x9696A0, 1)
        cake_bites(p, *at(0.5, 0.6), w * 0.42, h * 0.34, c)
    elif name.endswith("cake"):
        cake(p, x0 + w / 2, y0 + h * 0.94, w * 0.84, h * 0.8, c, 0xF08CB4)
    elif name.endswith("cakepink") or name.endswith("cakechoco"):
        cake(p, x0 + w / 2, y0 + h * 0.94, w * 0.84, h * 0.8, c, cake_trim(c))
    elif name.endswith("steak"):
        steak(p, *at(0.5, 0.52), w * 0.42, h * 0.32, c)
    else:
        for k in range(4):
            x, _ = at(0.2 + 0.2 * k, 0)
            p.line([(x, y0 + h * 0.92), (x + w * 0.08, y0 + h * 0.16)], c, w * 0.1)
            p.circle(x + w * 0.08, y0 + h * 0.14, w * 0.07, darker(c, 0.2))


def song_list(p, s, frame, name):
    """The song list a guest asks the band for: a sheet with a music note."""
    w, h = s.w, s.h
    p.rect(w * 0.12, h * 0.04, w * 0.88, h * 0.96, s.rgb, darker(s.rgb, 0.45), 1, radius=w * 0.06)
    for k in range(3):
        p.line([(w * 0.22, h * (0.16 + 0.1 * k)), (w * 0.78, h * (0.16 + 0.1 * k))], 0xA0A0B4, 0.8)
    ink = 0x28283C
    p.ellipse(w * 0.26, h * 0.7, w * 0.48, h * 0.86, ink)
    p.line([(w * 0.46, h * 0.78), (w * 0.46, h * 0.44)], ink, w * 0.06)
    p.ellipse(w * 0.52, h * 0.64, w * 0.74, h * 0.8, ink)
    p.line([(w * 0.72, h * 0.72), (w * 0.72, h * 0.38)], ink, w * 0.06)
    p.line([(w * 0.46, h * 0.46), (w * 0.72, h * 0.4)], ink, w * 0.1)


def gift_item(p, s, frame, name):
    """A guest's gift: a wrapped box with a bow, on a white rim so that it
    stands out on every table's cloth, the red one near its own colour."""
    w, h = s.w, s.h
    p.rect(w * 0.03, h * 0.23, w * 0.97, h, 0xFFFFFF, radius=w * 0.08)
    gift(p, w * 0.1, h * 0.3, w * 0.8, h * 0.64, s.rgb, 0xFFE650)


def gift_glow(p, s, frame, name):
    """The glow behind a gift still to be taken."""
    w, h = s.w, s.h
    for k in range(6):
        t = k / 6.0
        p.ellipse(w * t * 0.45, h * t * 0.45, w * (1 - t * 0.45), h * (1 - t * 0.45), rgba(s.rgb, int(30 + 30 * k)))


def favour_card(p, x, y, w, h, face, heart=0xE6506E):
    """A folded favour card seen from the front: its face, a fold line near
    the top, a heart and two lines of writing below it."""
    p.rect(x + w * 0.06, y + h * 0.08, x + w, y + h, darker(face, 0.3), radius=w * 0.06)
    p.rect(x, y, x + w * 0.94, y + h * 0.92, face, darker(face, 0.45), max(0.5, w * 0.03), radius=w * 0.06)
    p.line([(x + w * 0.04, y + h * 0.2), (x + w * 0.9, y + h * 0.2)], darker(face, 0.2), max(0.5, w * 0.025))
    p.heart(x + w * 0.47, y + h * 0.45, w * 0.3, heart)
    for k in range(2):
        yy = y + h * (0.68 + 0.13 * k)
        p.line([(x + w * 0.2, yy), (x + w * 0.74 - w * 0.12 * k, yy)], 0x8C6E78, max(0.5, w * 0.03))


def guest_favour(p, s, frame, name):
    """A guest's favour: a card of the key colour tied with a gold ribbon,
    on a white rim so that it shows on every cloth and chair."""
    w, h = s.w, s.h
    p.rect(0, 0, w, h, 0xFFFFFF, radius=w * 0.12)
    favour_card(p, w * 0.1, h * 0.1, w * 0.8, h * 0.82, s.rgb)
    p.rect(w * 0.1, h * 0.18, w * 0.84, h * 0.26, 0xF0C850)
    p.ellipse(w * 0.66, h * 0.08, w * 0.86, h * 0.3, 0xF0C850, darker(0xF0C850, 0.35), 0.5)


def card_box(p, s, frame, name):
    """The wrapping station: an open box of the key colour, cards standing in
    it and a spool of gold ribbon at its side."""
    w, h = s.w, s.h
    for k, c in enumerate((0xFFFFFF, 0xFADCE6, 0xFFF5D2)):
        favour_card(p, w * (0.16 + 0.18 * k), h * (0.02 + 0.04 * k), w * 0.26, h * 0.48, c)
    p.poly([(w * 0.04, h * 0.34), (w * 0.96, h * 0.34), (w * 0.92, h * 0.98), (w * 0.08, h * 0.98)], s.rgb,
           darker(s.rgb, 0.45), 1.0)
    p.poly([(w * 0.04, h * 0.34), (w * 0.96, h * 0.34), (w * 1.0, h * 0.24), (w * 0.0, h * 0.24)],
           lighter(s.rgb, 0.3), darker(s.rgb, 0.45), 0.8)
    p.rect(w * 0.44, h * 0.34, w * 0.56, h * 0.98, 0xF0C850)
    p.heart(w * 0.5, h * 0.62, w * 0.22, 0xFFFFFF, darker(s.rgb, 0.3), 0.5)
    p.circle(w * 0.88, h * 0.78, h * 0.14, 0xF0C850, darker(0xF0C850, 0.4), 0.6)
    p.circle(w * 0.88, h * 0.78, h * 0.05, darker(0xF0C850, 0.4))


def card_table(p, s, frame, name):
    """The planner's table when the guests get favours: a cloth of the key
    colour, a pile of blank cards to the right and a pair of scissors to
    the left, where the wrapping station's box leaves room."""
    w, h = s.w, s.h
    small_table(p, s)
    for k, c in enumerate((0xFFF5D2, 0xFADCE6, 0xFFFFFF, 0xF5B4C8)):
        y = h * (0.4 - 0.07 * k)
        p.rect(w * (0.74 + 0.01 * (k % 2)), y - h * 0.07, w * (0.96 - 0.01 * (k % 2)), y, c, 0x8C6E78, 0.6)
    ink = 0x50505A
    p.line([(w * 0.04, h * 0.46), (w * 0.2, h * 0.3)], 0x8C8C9A, 1.6)
    p.line([(w * 0.04, h * 0.3), (w * 0.2, h * 0.46)], 0x8C8C9A, 1.6)
    p.circle(w * 0.12, h * 0.38, 0.8, ink)
    p.circle(w * 0.2, h * 0.28, h * 0.05, 0xE63C64, darker(0xE63C64, 0.4), 0.5)
    p.circle(w * 0.2, h * 0.48, h * 0.05, 0xE63C64, darker(0xE63C64, 0.4), 0.5)


def drink_glass(p, s, frame, name):
    """The drink: a wine glass, filled, as large as its picture allows."""
    w, h = s.w, s.h
    glass(p, w / 2, h * 0.98, min(w / 0.9, h / 1.65), s.rgb)


def item_tray(p, s, frame, name):
    """The serving tray under a carried item: a flat silver oval."""
    w, h = s.w, s.h
    p.ellipse(0, 0, w, h, darker(s.rgb, 0.3))
    p.ellipse(w * 0.04, 0, w * 0.96, h * 0.82, s.rgb, darker(s.rgb, 0.4), 1)
    p.ellipse(w * 0.2, h * 0.18, w * 0.8, h * 0.56, lighter(s.rgb, 0.4))


DRAWINGS = [
    ("characters/guests/type*", draw_guest),
    ("characters/pemma/*", draw_server),
    ("characters/brisel/*", draw_planner),
    ("ui/loading_brisel", draw_planner),
    ("mainmenu/brisel", map_portrait),
    ("ui/wedding_planning/brisel_weddingplanning", draw_planner),
    ("ui/outro/brisel_*", draw_outro_portrait),
    ("ui/outro/pemma_talk", draw_outro_portrait),
    ("characters/couples/bride[0-9]*", draw_bride),
    ("characters/couples/groom[0-9]*", draw_groom),
    ("characters/couples/bridezilla/*", draw_bridezilla),
    ("characters/couples/couple_dance/*", draw_couple_dance),
    ("characters/chef/*", draw_chef),
    ("characters/dj/dj_idle", draw_dj),
    ("characters/dj/djconsole", console),
    ("ui/down", stage),
    # Before the guests' tables, whose pattern its name matches.
    ("tables/table_cards", card_table),
    ("tables/table_*", guest_table),
    ("tables/mark_*", table_mark),
    ("tables/chair", chair),
    ("tables/chair_upgrade", chair),
    ("tables/bridaltable_03_x4_chair", loveseat),
    ("tables/tables_head", long_table),
    ("tables/bridaltable_03_x4", long_table),
    ("tables/gift_table", gift_table),
    ("tables/winetable", wine_table),
    ("tables/champagnetable", champagne_table),
    ("tables/briseltable", planner_desk),
    ("tables/dishbin", dish_bin),
    ("tables/tables_chef", food_counter),
    ("tables/cake_table", cake_table),
    ("problems/cake/table_tipped", tipped_cake),
    ("food/food_*", food_plate),
    ("food/serving_*", serving_stack),
    ("ui/wedding_planning/appetizer_*", planning_picture),
    ("ui/wedding_planning/cake_*", planning_picture),
    ("ui/wedding_planning/flowers_*", planning_picture),
    ("objects/champagneglass", champagne_glass),
    ("images/lovepotion", love_potion),
    ("images/floor", level_floor),
    ("images/mainmenu_background", menu_backdrop),
    ("metamapslide/background", map_backdrop),
    ("ui/invitation/card", card),
    ("ui/outro/panel", ornate_panel),
    ("ui/bkgd_submenu", loading_panel),
    ("ui/outro/speech", speech_bubble),
    ("ui/wedding_planning/bubble", speech_bubble),
    ("ui/tutorial_box_2", speech_bubble),
    ("ui/thoughtballoon", thought_balloon),
    ("ui/Brisel_ThoughtBalloon", thought_balloon),
    ("ui/hintbg", text_box),
    ("ui/tutorial_box_1", text_box),
    ("comics/comic*/comic*_*", comic_panel),
    ("comics/button_*", arrow_button),
    ("ui/ui_scorebkgd", status_panel),
    ("ui/hud_pause", round_button),
    ("ui/hud_boosts", round_button),
    ("ui/upgrades/upgrade_*", glow_frame),
    ("ui/upgrades/icon_*", upgrade_icon),
    ("metamapslide/metamap_cake_venue*", venue_cake),
    ("metamapslide/cake_gray", gray_cake),
    ("metamapslide/cake_plate", cake_stand),
    ("metamapslide/venue_name_banner", venue_banner),
    ("metamapslide/cake_color", cake_plaque),
    ("metamapslide/level_star_*", star_picture),
    ("metamapslide/metamap_expertgoal_icon", medal),
    ("fx/flash", flash_icon),
    ("fx/star", star_icon),
    ("fx/heart*", heart_icon),
    ("ui/heart", heart_icon),
    ("ui/wedding_planning/scoringheart*", heart_icon),
    ("fx/pedal", petal),
    ("fx/steam", steam_puff),
    ("fx/anger", anger_mark),
    ("fx/spark", spark),
    ("fx/confetti", confetti_piece),
    ("ui/cross", cross_icon),
    ("ui/chair*Icon", chair_icon),
    ("ui/iconAlone", alone_icon),
    ("ui/headicon_*", head_icon),
    ("objects/lastguest", last_guest_sign),
    ("ui/hud_boostglow", glow),
    # It stands right of the boost button and points back at it.
    ("ui/hud_boostarrow", arrow_left),
    ("ui/pointleft", arrow_left),
    ("images/character/selectCircle", floor_ring),
    ("ui/tutorialhand", pointing_hand),
    ("ui/requestbubble_brisel*", request_bubble),
    ("ui/checkmark", check_icon),
    ("images/heartburst", heart_burst),
    ("problems/fire/fire", fire),
    ("objects/boostmeter", boost_meter),
    ("ui/boosts/dancefloor", dance_floor_boost),
    ("images/boost_*", boost_icon),
    ("ui/boosts/panel", ornate_panel),
    ("fx/flame", flame),
    ("problems/dog/*", dog),
    ("problems/pigeons/*", pigeons),
    ("objects/exit_sign/*", exit_sign),
    ("ui/outro/starfill", star_icon),
    ("ui/outro/star_particle_*", star_icon),
    ("ui/outro/wheel_of_rays", rays),
    ("ui/outro/expert_badge", badge),
    ("mainmenu/mainmenu_blink", blink),
    ("ui/wedding_planning/wp_blink", blink),
    ("ui/wedding_planning/brisel_frown", frown),
    ("ui/loading", loading_spinner),
    ("ui/request_*", request_balloon),
    ("food/icon_*", food_icon),
    ("objects/item_list", song_list),
    ("objects/item_gift", gift_item),
    ("objects/item_gift_glow", gift_glow),
    ("objects/card", guest_favour),
    ("objects/card_box", card_box),
    ("food/wineglass*", drink_glass),
    ("food/item_tray", item_tray),
    ("ui/intro_picture", photo),
]


def draw(name, sketch, frame=0):
    """The picture of asset `name` as a Pillow image of the sketch's size."""
    p = Pen(sketch.w, sketch.h)
    for pattern, drawing in DRAWINGS:
        if fnmatch.fnmatchcase(name, pattern):
            drawing(p, sketch, frame, name)
            break
    else:
        plain(p, sketch, frame, name)
    return p.result()
