#!/usr/bin/env python3
"""Draws the images of the skin folder (data/skin) with the standard library only.

Every shape is described by a signed distance function in the image's own
96-dpi units and filled with anti-aliased coverage, then written as an RGBA
PNG (zlib + struct). The drawings are deterministic: running the script again
gives the same bytes.

Usage: generate.py [SKIN_DIR]   (default: data/skin next to this tools folder)
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- palette
# The same colours as the top of style.qss.
BG_DEEP = (0x0B, 0x0E, 0x12)
BG = (0x11, 0x15, 0x1B)
PANEL = (0x17, 0x1C, 0x23)
RAISED = (0x1F, 0x25, 0x2E)
HOVER = (0x28, 0x30, 0x3A)
BORDER = (0x2C, 0x34, 0x40)
BORDER_STRONG = (0x3A, 0x44, 0x52)
TEXT = (0xE8, 0xEC, 0xF1)
TEXT_DIM = (0x9A, 0xA5, 0xB4)
TEXT_OFF = (0x5A, 0x64, 0x72)
ACCENT = (0x00, 0xD4, 0xFF)
ACCENT_HOT = (0x5C, 0xE5, 0xFF)
ACCENT_DEEP = (0x00, 0x96, 0xB4)
ACCENT_TINT = (0x0F, 0x2F, 0x3A)
ON_ACCENT = (0x06, 0x12, 0x1A)


# ---------------------------------------------------------------- PNG
def write_png(path, width, height, rgba_rows):
    """rgba_rows: list of bytes objects, 4 bytes a pixel."""
    raw = bytearray()
    prev = bytes(width * 4)
    for row in rgba_rows:
        # Pick the filter with the smallest sum of magnitudes (None, Sub, Up).
        sub = bytes((row[i] - (row[i - 4] if i >= 4 else 0)) & 0xFF for i in range(len(row)))
        up = bytes((row[i] - prev[i]) & 0xFF for i in range(len(row)))

        def cost(b):
            return sum(v if v < 128 else 256 - v for v in b)

        best = min(((cost(row), 0, row), (cost(sub), 1, sub), (cost(up), 2, up)), key=lambda t: t[0])
        raw.append(best[1])
        raw += best[2]
        prev = row

    def chunk(kind, body):
        data = kind + body
        return struct.pack(">I", len(body)) + data + struct.pack(">I", zlib.crc32(data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png)


# ---------------------------------------------------------------- canvas
class Canvas:
    """Premultiplied RGBA floats; shapes are given in units, `scale` pixels a unit."""

    def __init__(self, width, height, scale=1):
        self.uw, self.uh = width, height
        self.s = scale
        self.w, self.h = int(round(width * scale)), int(round(height * scale))
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.w * self.h)]

    def fill(self, sdf, colour, alpha=1.0, stroke=None, bbox=None, op="over"):
        """Fills where sdf < 0 (or a band of width `stroke` along sdf = 0).

        colour: (r, g, b) or a function (x, y) -> (r, g, b, a) in units.
        op "out" erases instead of painting.
        """
        s = self.s
        x0, y0, x1, y1 = 0, 0, self.w, self.h
        if bbox is not None:
            x0 = max(0, int(math.floor(bbox[0] * s)) - 1)
            y0 = max(0, int(math.floor(bbox[1] * s)) - 1)
            x1 = min(self.w, int(math.ceil(bbox[2] * s)) + 1)
            y1 = min(self.h, int(math.ceil(bbox[3] * s)) + 1)
        for py in range(y0, y1):
            uy = (py + 0.5) / s
            for px in range(x0, x1):
                ux = (px + 0.5) / s
                d = sdf(ux, uy)
                if stroke is not None:
                    d = abs(d) - stroke / 2.0
                cover = 0.5 - d * s
                if cover <= 0.0:
                    continue
                if cover > 1.0:
                    cover = 1.0
                if callable(colour):
                    r, g, b, a = colour(ux, uy)
                else:
                    r, g, b = colour
                    a = 1.0
                a *= alpha * cover
                if a <= 0.0:
                    continue
                p = self.px[py * self.w + px]
                if op == "out":
                    keep = 1.0 - a
                    p[0] *= keep
                    p[1] *= keep
                    p[2] *= keep
                    p[3] *= keep
                    continue
                keep = 1.0 - a
                p[0] = r / 255.0 * a + p[0] * keep
                p[1] = g / 255.0 * a + p[1] * keep
                p[2] = b / 255.0 * a + p[2] * keep
                p[3] = a + p[3] * keep

    def rows(self):
        out = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a <= 0.0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes((
                    min(255, int(round(r / a * 255))),
                    min(255, int(round(g / a * 255))),
                    min(255, int(round(b / a * 255))),
                    min(255, int(round(a * 255))),
                ))
            out.append(bytes(row))
        return out

    def save(self, path):
        write_png(path, self.w, self.h, self.rows())


# ---------------------------------------------------------------- shapes
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rrect(cx, cy, hw, hh, r):
    def f(x, y):
        qx = abs(x - cx) - (hw - r)
        qy = abs(y - cy) - (hh - r)
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return f


def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / l2))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def polyline(points):
    """Distance to an open polyline (use with `stroke`)."""
    segs = list(zip(points, points[1:]))
    return lambda x, y: min(seg_dist(x, y, a[0], a[1], b[0], b[1]) for a, b in segs)


def capsule(ax, ay, bx, by, r):
    return lambda x, y: seg_dist(x, y, ax, ay, bx, by) - r


def polygon(points):
    """Signed distance to a closed polygon (negative inside)."""
    n = len(points)

    def f(x, y):
        d = (x - points[0][0]) ** 2 + (y - points[0][1]) ** 2
        sign = 1.0
        j = n - 1
        for i in range(n):
            vi, vj = points[i], points[j]
            ex, ey = vj[0] - vi[0], vj[1] - vi[1]
            wx, wy = x - vi[0], y - vi[1]
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1 = y >= vi[1]
            c2 = y < vj[1]
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(d)
    return f


def arc_points(cx, cy, r, start_deg, end_deg, steps=None):
    """Points along an arc; angles in degrees, y pointing down (-90 is up)."""
    if steps is None:
        steps = max(6, int(abs(end_deg - start_deg) / 6))
    return [(cx + r * math.cos(math.radians(start_deg + (end_deg - start_deg) * i / steps)),
             cy + r * math.sin(math.radians(start_deg + (end_deg - start_deg) * i / steps)))
            for i in range(steps + 1)]


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def mix(c0, c1, t):
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


def hsv(h, s, v):
    i = int(h * 6.0) % 6
    f = h * 6.0 - int(h * 6.0)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (r * 255, g * 255, b * 255)


# ---------------------------------------------------------------- common
def background(out):
    """The main window's background: a deep vertical gradient with a faint
    accent glow in the top-left corner and a thin accent line along the top."""
    w, h = 1000, 640
    rows = []
    for y in range(h):
        t = y / (h - 1)
        base = mix(BG, BG_DEEP, t)
        row = bytearray()
        for x in range(w):
            # Soft glow, strongest at (0, 0), fading out over ~520 px.
            d = math.hypot(x * 0.8, y * 1.3) / 520.0
            g = 0.10 * max(0.0, 1.0 - d) ** 2
            c = mix(base, ACCENT, g)
            row += bytes((int(c[0] + 0.5), int(c[1] + 0.5), int(c[2] + 0.5), 255))
        rows.append(bytes(row))
    write_png(os.path.join(out, "common/background.png"), w, h, rows)


def base1(out):
    """The seven-colour sample: a hue sweep with rounded corners."""
    c = Canvas(60, 30)
    c.fill(rrect(30, 15, 30, 15, 4), lambda x, y: hsv((x / 60.0) * 0.85, 0.85, 1.0) + (1.0,))
    c.save(os.path.join(out, "common/base1.png"))


# ---------------------------------------------------------------- backgrounds
# The backgrounds the skin frame offers, at the size of common/background.png,
# each with a small picture for its button. A background is a function of the
# pixel position (in the 1000 x 640 picture) giving a colour.
BG_W, BG_H = 1000, 640
THUMB_W, THUMB_H = 84, 54


def bg_aurora(x, y):
    """Dark night with two soft cyan-teal bands drifting across the top."""
    t = y / BG_H
    base = mix(BG, BG_DEEP, t)
    band1 = 150 + 60 * math.sin(x / 170.0) + 25 * math.sin(x / 53.0 + 1.3)
    band2 = 250 + 50 * math.sin(x / 210.0 + 2.1)
    g1 = math.exp(-((y - band1) / 55.0) ** 2) * 0.30
    g2 = math.exp(-((y - band2) / 80.0) ** 2) * 0.14
    c = mix(base, (0x00, 0xB8, 0xA0), g2)
    return mix(c, ACCENT, g1)


def bg_dusk(x, y):
    """Blue-violet dusk with a low magenta glow in the bottom-right corner."""
    t = y / BG_H
    base = mix((0x14, 0x14, 0x26), (0x0A, 0x0B, 0x14), t)
    d = math.hypot((x - 1000) * 0.9, (y - 700) * 1.2) / 700.0
    g = 0.32 * max(0.0, 1.0 - d) ** 2
    return mix(base, (0xB0, 0x3A, 0xC8), g)


def bg_grid(x, y):
    """Graphite with a faint accent grid that fades out from the centre."""
    t = y / BG_H
    base = mix(BG, BG_DEEP, t)
    d = math.hypot((x - 500) / 500.0, (y - 320) / 320.0)
    fade = max(0.0, 1.0 - d) ** 1.5
    gx = abs(((x + 20) % 40) - 20)
    gy = abs(((y + 20) % 40) - 20)
    line = max(max(0.0, 1.0 - gx), max(0.0, 1.0 - gy))
    c = mix(base, ACCENT_DEEP, 0.06 * fade)
    return mix(c, ACCENT, 0.16 * line * fade)


def bg_ember(x, y):
    """Charcoal with a warm ember glow rising from the bottom-left."""
    base = mix((0x16, 0x13, 0x12), (0x0C, 0x0A, 0x0A), y / BG_H)
    d = math.hypot(x * 0.85, (y - 640) * 1.3) / 640.0
    g = 0.34 * max(0.0, 1.0 - d) ** 2
    return mix(base, (0xFF, 0x6A, 0x1C), g)


def bg_forest(x, y):
    """Deep green with slow diagonal light shafts."""
    base = mix((0x0E, 0x1A, 0x16), (0x08, 0x0F, 0x0D), y / BG_H)
    u = (x * 0.8 + y) / 120.0
    shaft = (0.5 + 0.5 * math.sin(u)) ** 6 * (1.0 - y / BG_H)
    return mix(base, (0x3C, 0xC8, 0x8C), 0.10 * shaft)


def bg_carbon(x, y):
    """Near-black carbon weave."""
    cell = 8
    cx, cy = x // cell, y // cell
    fx, fy = (x % cell) / cell, (y % cell) / cell
    along = fx if (cx + cy) % 2 == 0 else fy
    shade = 0.5 + 0.5 * math.sin(along * math.pi)
    base = mix((0x0C, 0x0E, 0x11), (0x1A, 0x1E, 0x24), shade * 0.8)
    d = math.hypot((x - 500) / 600.0, (y - 120) / 500.0)
    return mix(base, ACCENT, 0.05 * max(0.0, 1.0 - d))


SKIN_BACKGROUNDS = [
    ("aurora", bg_aurora),
    ("dusk", bg_dusk),
    ("grid", bg_grid),
    ("ember", bg_ember),
    ("forest", bg_forest),
    ("carbon", bg_carbon),
]


def render_rows(fn, w, h, samples):
    """Rows of a w x h picture of fn over the whole background, each pixel the
    mean of samples x samples points."""
    sx, sy = BG_W / w, BG_H / h
    rows = []
    for py in range(h):
        row = bytearray()
        for px in range(w):
            r = g = b = 0.0
            for j in range(samples):
                for i in range(samples):
                    c = fn(int((px + (i + 0.5) / samples) * sx), int((py + (j + 0.5) / samples) * sy))
                    r, g, b = r + c[0], g + c[1], b + c[2]
            n = samples * samples
            row += bytes((int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5), 255))
        rows.append(bytes(row))
    return rows


def skin_backgrounds(out):
    for name, fn in SKIN_BACKGROUNDS:
        write_png(os.path.join(out, "skin/bg_%s.png" % name), BG_W, BG_H, render_rows(fn, BG_W, BG_H, 1))
        write_png(os.path.join(out, "skin/thumb_%s.png" % name), THUMB_W, THUMB_H,
                  render_rows(fn, THUMB_W, THUMB_H, 4))


# ---------------------------------------------------------------- controls
def check_box(out, name, border, fill, tick=None, border_width=1.5):
    c = Canvas(18, 18)
    c.fill(rrect(9, 9, 8.25, 8.25, 4), fill)
    if border is not None:
        c.fill(rrect(9, 9, 8.25 - border_width / 2, 8.25 - border_width / 2, 3.5), border, stroke=border_width)
    if tick is not None:
        c.fill(polyline([(4.8, 9.4), (7.6, 12.2), (13.2, 6.2)]), tick, stroke=2.2)
    c.save(os.path.join(out, "Control", name))


def radio(out, name, border, fill, dot=None):
    c = Canvas(18, 18)
    c.fill(circle(9, 9, 8.25), fill)
    if border is not None:
        c.fill(circle(9, 9, 7.5), border, stroke=1.5)
    if dot is not None:
        c.fill(circle(9, 9, 3.5), dot)
    c.save(os.path.join(out, "Control", name))


def thumb(out, name, ring, core):
    c = Canvas(16, 16)
    c.fill(circle(8, 8.6, 7.6), (0, 0, 0), alpha=0.35)      # shadow
    c.fill(circle(8, 8, 7.4), ring)
    c.fill(circle(8, 8, 2.8), core)
    c.save(os.path.join(out, "Control", name))


def groove(out, name, colour, margin):
    """A 4-unit line across a 16-unit high image; transparent `margin` at both ends."""
    w = 2 * margin + 12
    c = Canvas(w, 16)
    c.fill(capsule(margin + 2, 8, w - margin - 2, 8, 2), colour)
    c.save(os.path.join(out, "Control", name))


def bar(out, name, top, bottom, w=16, h=8):
    c = Canvas(w, h)
    c.fill(rrect(w / 2, h / 2, w / 2, h / 2, h / 2),
           lambda x, y: mix(top, bottom, y / h) + (1.0,))
    c.save(os.path.join(out, "Control", name))


def underline(out, name, colour):
    c = Canvas(12, 12)
    c.fill(rrect(6, 10.5, 6, 1.5, 0.75), colour)
    c.save(os.path.join(out, "Control", name))


def outline(out, name, colour, radius=6, width=1.0):
    """A rounded frame for nine-patch use (corner = radius + 1)."""
    size = 2 * radius + 10
    c = Canvas(size, size)
    half = size / 2.0
    c.fill(rrect(half, half, half - width / 2, half - width / 2, radius - width / 2), colour, stroke=width)
    c.save(os.path.join(out, "Control", name))


def controls(out):
    check_box(out, "check_off.png", BORDER_STRONG, PANEL)
    check_box(out, "check_hot.png", ACCENT_DEEP, RAISED)
    check_box(out, "check_disabled.png", BORDER, BG)
    check_box(out, "check_on.png", None, ACCENT, tick=ON_ACCENT)
    check_box(out, "check_on_hot.png", None, ACCENT_HOT, tick=ON_ACCENT)
    check_box(out, "check_on_disabled.png", None, BORDER_STRONG, tick=TEXT_OFF)
    radio(out, "radio_off.png", BORDER_STRONG, PANEL)
    radio(out, "radio_hot.png", ACCENT_DEEP, RAISED)
    radio(out, "radio_disabled.png", BORDER, BG)
    radio(out, "radio_on.png", ACCENT, PANEL, dot=ACCENT)
    radio(out, "radio_on_hot.png", ACCENT_HOT, RAISED, dot=ACCENT_HOT)
    radio(out, "radio_on_disabled.png", BORDER_STRONG, BG, dot=TEXT_OFF)
    thumb(out, "SliderBar1_Thumb.png", ACCENT, BG)
    thumb(out, "SliderBar2_Thumb.png", TEXT_DIM, BG)
    thumb(out, "SliderBar_Thumb_hot.png", ACCENT_HOT, TEXT)
    thumb(out, "SliderBar_Thumb_disabled.png", BORDER_STRONG, BG)
    groove(out, "slider_groove.png", BORDER, 10)
    groove(out, "slider_fill.png", ACCENT, 0)
    groove(out, "slider_fill_off.png", TEXT_DIM, 0)
    groove(out, "slider_fill_disabled.png", BORDER_STRONG, 0)
    bar(out, "progress_fill.png", ACCENT_HOT, ACCENT_DEEP)
    bar(out, "progress_track.png", RAISED, PANEL)
    underline(out, "tab_selected.png", ACCENT)
    underline(out, "tab_hot.png", BORDER_STRONG)
    outline(out, "chip_selected.png", ACCENT)


# ---------------------------------------------------------------- device icons
def glyph_mouse(c, col):
    c.fill(rrect(32, 34, 13, 20, 12.5), col, stroke=3)
    c.fill(polyline([(32, 15), (32, 28)]), col, stroke=2.5)
    c.fill(polyline([(20.5, 29), (43.5, 29)]), col, stroke=2.5)
    c.fill(capsule(32, 19.5, 32, 23.5, 2.6), col)


def glyph_keyboard(c, col):
    c.fill(rrect(32, 33, 27, 16, 4.5), col, stroke=3)
    for i in range(7):
        c.fill(rrect(14 + i * 6, 26, 1.9, 1.9, 0.6), col)
    for i in range(6):
        c.fill(rrect(17 + i * 6, 32.5, 1.9, 1.9, 0.6), col)
    c.fill(capsule(22, 40, 42, 40, 1.9), col)
    c.fill(rrect(13, 40, 1.9, 1.9, 0.6), col)
    c.fill(rrect(51, 40, 1.9, 1.9, 0.6), col)


def glyph_hard_pad(c, col):
    c.fill(polyline([(10, 52.5), (54, 52.5)]), col, stroke=2.5, alpha=0.6)
    c.fill(rrect(32, 33, 26, 16, 4), col, alpha=0.22)
    c.fill(rrect(32, 33, 26, 16, 4), col, stroke=3)
    c.fill(rrect(42, 34, 6, 9, 5.8), col)


def glyph_soft_pad(c, col):
    # A cloth pad: a folded top-right corner and a woven texture.
    outline = subtract(rrect(32, 32, 26, 18, 4), polygon([(45, 13.5), (58.5, 13.5), (58.5, 27)]))
    c.fill(outline, col, stroke=3)
    c.fill(polygon([(45.5, 14.2), (57.8, 26.5), (45.5, 26.5)]), col, alpha=0.9)
    for wy in (24, 32, 40):
        pts = [(13 + i, wy + 2.0 * math.sin((13 + i) / 4.0)) for i in range(0, 27 if wy == 24 else 39)]
        c.fill(polyline(pts), col, stroke=2, alpha=0.75)


def glyph_headset(c, col):
    c.fill(polyline(arc_points(32, 36, 20, 180, 360)), col, stroke=3.2)
    c.fill(rrect(13, 41, 5.5, 10, 4.5), col)
    c.fill(rrect(51, 41, 5.5, 10, 4.5), col)
    c.fill(polyline(arc_points(27, 44, 12, 150, 95)), col, stroke=2.4)
    c.fill(circle(28.5, 56, 3), col)


def glyph_hub(c, col):
    c.fill(rrect(32, 44, 10, 12, 3), col, stroke=3)
    c.fill(rrect(32, 59, 6.5, 3.5, 1), col)
    c.fill(polyline(arc_points(32, 30, 8, -135, -45)), col, stroke=3)
    c.fill(polyline(arc_points(32, 30, 15, -135, -45)), col, stroke=3)
    c.fill(circle(32, 44, 3), col)


def glyph_unknown(c, col):
    pts = arc_points(32, 25, 9, 195, 405) + [(32, 39)]
    c.fill(polyline(pts), col, stroke=4)
    c.fill(circle(32, 47.5, 2.8), col)


def sync_badge(c, col):
    c.fill(circle(52, 52, 11), BG)
    c.fill(circle(52, 52, 10), col, stroke=1.8)
    c.fill(polyline(arc_points(52, 52, 5.2, 200, 320)), col, stroke=2)
    c.fill(polyline(arc_points(52, 52, 5.2, 20, 140)), col, stroke=2)
    # arrow heads at the end of each arc
    for ang in (320, 140):
        tip = (52 + 5.2 * math.cos(math.radians(ang)), 52 + 5.2 * math.sin(math.radians(ang)))
        tx, ty = -math.sin(math.radians(ang)), math.cos(math.radians(ang))   # direction of travel
        nx, ny = math.cos(math.radians(ang)), math.sin(math.radians(ang))    # outward normal
        c.fill(polygon([(tip[0] + tx * 2.6, tip[1] + ty * 2.6),
                        (tip[0] + nx * 2.4 - tx * 0.8, tip[1] + ny * 2.4 - ty * 0.8),
                        (tip[0] - nx * 2.4 - tx * 0.8, tip[1] - ny * 2.4 - ty * 0.8)]), col)


def glow(c):
    def colour(x, y):
        d = math.hypot(x - 32, y - 32) / 31.0
        return ACCENT + (0.20 * max(0.0, 1.0 - d) ** 1.5,)
    c.fill(circle(32, 32, 31), colour)


def device_icons(out):
    glyphs = {
        "ms": glyph_mouse,
        "kb": glyph_keyboard,
        "hard_mp": glyph_hard_pad,
        "soft_mp": glyph_soft_pad,
        "hd": glyph_headset,
        "hub": glyph_hub,
        "unknow": glyph_unknown,
    }
    for kind, draw in glyphs.items():
        for state in ("normal", "selected", "synchro_normal", "synchro_selected"):
            c = Canvas(64, 64)
            selected = state.endswith("selected")
            if selected:
                glow(c)
                c.fill(rrect(32, 32, 30.5, 30.5, 12), ACCENT, stroke=1.5, alpha=0.55)
            draw(c, ACCENT if selected else TEXT_DIM)
            if state.startswith("synchro"):
                sync_badge(c, ACCENT)
            c.save(os.path.join(out, "common/device_ico", "%s_device_%s.png" % (kind, state)))


# ---------------------------------------------------------------- power panel
def battery(c, col, level=None, fill_col=None):
    c.fill(rrect(11, 12, 8.5, 5.5, 1.8), col, stroke=1.6)
    c.fill(rrect(21.2, 12, 1.4, 2.4, 0.6), col)
    if level is not None:
        c.fill(rrect(4.8 + 6.2 * level, 12, 6.2 * level, 3.2, 0.8), fill_col)


def bolt(c, col, cx=12, cy=12, k=1.0):
    pts = [(1.5, -8), (-5, 1.2), (-0.5, 1.2), (-2, 8), (5, -1.6), (0.5, -1.6)]
    c.fill(polygon([(cx + x * k, cy + y * k) for x, y in pts]), col)


def power_icons(out):
    def save(c, name):
        c.save(os.path.join(out, "power", name))

    c = Canvas(24, 24)
    battery(c, TEXT, 0.7, TEXT_DIM)
    save(c, "power.png")

    c = Canvas(24, 24)   # full or on external power: a plug
    c.fill(rrect(12, 11, 6, 4.5, 2), ACCENT)
    c.fill(capsule(9, 3.5, 9, 6.5, 1), ACCENT)
    c.fill(capsule(15, 3.5, 15, 6.5, 1), ACCENT)
    c.fill(polyline([(12, 15), (12, 18), (10, 21)]), ACCENT, stroke=1.8)
    save(c, "powered.png")

    c = Canvas(24, 24)
    bolt(c, ACCENT)
    save(c, "powering.png")

    c = Canvas(24, 24)   # charging on a wireless charger
    bolt(c, ACCENT, 12, 12, 0.72)
    for r in (6.5, 10):
        c.fill(polyline(arc_points(12, 12, r, 145, 215)), ACCENT, stroke=1.6)
        c.fill(polyline(arc_points(12, 12, r, -35, 35)), ACCENT, stroke=1.6)
    save(c, "wuxian_powering.png")

    c = Canvas(24, 24)   # the wireless link mark
    for r in (5, 9.5):
        c.fill(polyline(arc_points(12, 17, r, -140, -40)), ACCENT, stroke=1.8)
    c.fill(circle(12, 17, 2), ACCENT)
    save(c, "wireless.png")

    def phone(col):
        c = Canvas(24, 24)
        c.fill(rrect(12, 12, 6.5, 10.5, 2.5), col, stroke=1.6)
        return c

    c = phone(TEXT)
    c.fill(capsule(10.2, 4.3, 13.8, 4.3, 1.1), TEXT)   # notch
    save(c, "Phone_type_iphone.png")
    c = phone(TEXT)
    c.fill(circle(12, 4.6, 1.1), TEXT)                 # punch-hole camera
    c.fill(polyline([(8.5, 19.5), (15.5, 19.5)]), TEXT, stroke=1, alpha=0.6)
    save(c, "Phone_type_samsung.png")
    c = phone(TEXT)
    c.fill(polyline([(10.5, 4.5), (13.5, 4.5)]), TEXT, stroke=1.2)
    c.fill(circle(12, 19, 1.4), TEXT, stroke=1.1)      # home button
    save(c, "Phone_type_other.png")
    c = phone(TEXT_OFF)
    c.fill(polyline([(4, 21), (20, 3)]), BG, stroke=4.0)
    c.fill(polyline([(4, 21), (20, 3)]), TEXT_DIM, stroke=1.6)
    save(c, "Phone_type_no_device.png")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "skin")
    background(out)
    base1(out)
    controls(out)
    device_icons(out)
    power_icons(out)
    skin_backgrounds(out)


if __name__ == "__main__":
    main()
