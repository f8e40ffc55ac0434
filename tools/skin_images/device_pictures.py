#!/usr/bin/env python3
"""Draws the device pictures of the device pages and the images of their
buttons into data/skin/device, with the standard library only (the canvas
and shapes of generate.py; the geometry of device_layouts.py, so that the
buttons of the layouts stand on the parts they belong to).

Light images are white shapes on transparency: the key buttons tint them
with the colour of their zone and draw them at the zone's brightness.

Usage: device_pictures.py [SKIN_DIR]   (default: data/skin next to this tools folder)
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import device_layouts as geo  # noqa: E402
from generate import (ACCENT, BG, BG_DEEP, BORDER, BORDER_STRONG, PANEL, RAISED, TEXT_DIM, TEXT_OFF,  # noqa: E402
                      Canvas, arc_points, capsule, circle, mix, polygon, polyline, rrect, subtract, union)

WHITE = (255, 255, 255)
BODY_HI = (0x2A, 0x31, 0x3C)
BODY_LO = (0x15, 0x19, 0x20)
GROOVE = (0x0A, 0x0C, 0x10)


def soft(sdf, width):
    """The same shape with an edge `width` units wide (shadows and glows)."""
    return lambda x, y: sdf(x, y) / width


def vgrad(top_col, bottom_col, y0, y1, alpha=1.0):
    def colour(x, y):
        t = min(1.0, max(0.0, (y - y0) / float(y1 - y0)))
        r, g, b = mix(top_col, bottom_col, t)
        return (r, g, b, alpha)
    return colour


def save(c, out, name):
    c.save(os.path.join(out, "device", name))


def bbox_of(rect, pad=2):
    l, t, r, b = rect
    return (l - pad, t - pad, r + pad, b + pad)


def rrect_ltrb(l, t, r, b, radius):
    return rrect((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0, radius)


# ---------------------------------------------------------------- button images
def button_images(out):
    # Hover and pressed looks of a key: an accent frame over a faint tint.
    for name, fill_a, line_a in (("zone_hot.png", 0.16, 0.85), ("zone_pushed.png", 0.30, 1.0)):
        c = Canvas(16, 16)
        c.fill(rrect(8, 8, 8, 8, 5), ACCENT, alpha=fill_a)
        c.fill(rrect(8, 8, 7.4, 7.4, 4.6), ACCENT, alpha=line_a, stroke=1.2)
        save(c, out, name)
    # The key-set mark: an accent corner at the top right.
    c = Canvas(16, 16)
    c.fill(polygon([(8.5, 0.6), (15.4, 0.6), (15.4, 7.5)]), ACCENT)
    save(c, out, "keyset_mark.png")
    # Light shapes (white; tinted when drawn).
    c = Canvas(24, 24)   # a rounded LED window with a soft halo
    c.fill(soft(rrect(12, 12, 9, 9, 6), 2.5), WHITE, alpha=0.55)
    c.fill(rrect(12, 12, 7, 7, 5), WHITE)
    save(c, out, "led_pill.png")
    c = Canvas(24, 24)   # a round LED with a halo
    c.fill(soft(circle(12, 12, 8), 2.5), WHITE, alpha=0.55)
    c.fill(circle(12, 12, 5), WHITE)
    save(c, out, "led_dot.png")
    c = Canvas(16, 16)   # a cell of the zone strip
    c.fill(rrect(8, 8, 8, 8, 4), WHITE, alpha=0.35)
    c.fill(rrect(8, 8, 6.2, 6.2, 3), WHITE)
    save(c, out, "led_cell.png")
    c = Canvas(24, 24)   # the light under a keycap: bright edges, dimmer top
    c.fill(rrect(12, 12, 12, 12, 6), WHITE, alpha=0.40)
    c.fill(rrect(12, 12, 11, 11, 5), WHITE, stroke=2.0)
    c.fill(rrect(12, 12, 8, 8, 3.5), WHITE, alpha=0.10)
    save(c, out, "key_glow.png")
    c = Canvas(34, 34)   # the mouse's logo
    c.fill(soft(mouse_logo_shape(17, 17, 1.0), 2.0), WHITE, alpha=0.5)
    c.fill(mouse_logo_shape(17, 17, 1.0), WHITE)
    save(c, out, "mouse_logo_glow.png")


def battery_images(out):
    """The battery gauge: a full and an empty cell with the terminal on the
    left; the power panel draws the empty one over the drained part."""
    for name, fill in (("battery_full.png", ACCENT), ("battery_empty.png", None)):
        c = Canvas(38, 16)
        c.fill(rrect(2.6, 8, 2, 3.6, 1), TEXT_DIM)
        c.fill(rrect(21, 8, 15.5, 7, 2.5), TEXT_DIM, stroke=1.4)
        c.fill(rrect(21, 8, 14.5, 6, 2), BG_DEEP)
        if fill is not None:
            c.fill(rrect(21, 8, 12.8, 4.4, 1.2), fill)
        save(c, out, name)


def mouse_logo_shape(cx, cy, k):
    """A stylised emblem: a chevron over a bar."""
    chevron = polygon([(cx - 12 * k, cy - 8 * k), (cx, cy + 5 * k), (cx + 12 * k, cy - 8 * k),
                       (cx + 7 * k, cy - 8 * k), (cx, cy - 0.5 * k), (cx - 7 * k, cy - 8 * k)])
    bar = capsule(cx - 5 * k, cy + 10 * k, cx + 5 * k, cy + 10 * k, 1.6 * k)
    return union(chevron, bar)


# ---------------------------------------------------------------- mouse
def mouse_outline_points(inset=0.0, steps=56):
    left, right = [], []
    for i in range(steps + 1):
        t = i / float(steps)
        y = geo.MOUSE_TOP + t * (geo.MOUSE_BOTTOM - geo.MOUSE_TOP)
        hw = max(0.0, geo.mouse_outline_half_width(t) - inset)
        left.append((geo.MOUSE_CX - hw, y))
        right.append((geo.MOUSE_CX + hw, y))
    points = []
    for p in left + right[::-1]:
        if not points or abs(p[0] - points[-1][0]) + abs(p[1] - points[-1][1]) > 1e-6:
            points.append(p)
    if abs(points[0][0] - points[-1][0]) + abs(points[0][1] - points[-1][1]) < 1e-6:
        points.pop()
    return points


def mouse(out):
    w, h = geo.MOUSE_SIZE
    c = Canvas(w, h)
    cx = geo.MOUSE_CX
    top, bottom = geo.MOUSE_TOP, geo.MOUSE_BOTTOM
    body = polygon(mouse_outline_points())
    box = (cx - 90, top - 12, cx + 90, bottom + 16)
    # Shadow and a faint accent glow under the body.
    c.fill(soft(polygon(mouse_outline_points(-6)), 10), (0, 0, 0), alpha=0.55, bbox=box)
    c.fill(soft(rrect(cx, bottom + 4, 60, 6, 6), 8), ACCENT, alpha=0.10, bbox=box)
    # The body: lit from the top left.
    def body_colour(x, y):
        t = (y - top) / float(bottom - top)
        s = (x - (cx - 80)) / 160.0
        base = mix(BODY_HI, BODY_LO, min(1.0, 0.25 + 0.55 * t + 0.35 * s))
        return (base[0], base[1], base[2], 1.0)
    c.fill(body, body_colour, bbox=box)
    # The light channel round the sides and the tail.
    channel = [p for p in mouse_outline_points(9) if p[1] > top + 0.16 * (bottom - top)]
    c.fill(polyline(channel), GROOVE, stroke=7, bbox=box)
    c.fill(polyline(channel), (0x22, 0x29, 0x33), stroke=1, alpha=0.7, bbox=box)
    # Main buttons: the seam down the middle and the edge of the palm.
    c.fill(polyline([(cx, top + 2), (cx, geo.MOUSE_SPLIT_Y)]), GROOVE, stroke=2.2, bbox=box)
    arc = [(cx - 60 + i * 3, geo.MOUSE_SPLIT_Y + 8 - 10 * math.sin(math.pi * i / 40.0)) for i in range(41)]
    c.fill(polyline(arc), GROOVE, stroke=1.8, bbox=box)
    c.fill(subtract(body, polygon(mouse_outline_points(2.5))), BORDER_STRONG, alpha=0.9, bbox=box)
    # Wheel in its slot, with ridges.
    c.fill(rrect(cx, 87, 10, 26, 6), GROOVE, bbox=box)
    c.fill(rrect(cx, 87, 6, 21, 4), (0x3A, 0x44, 0x52), bbox=box)
    for i in range(9):
        y = 70 + i * 4.2
        c.fill(polyline([(cx - 5, y), (cx + 5, y)]), (0x22, 0x28, 0x31), stroke=1.1, bbox=box)
    # DPI buttons and the cycle button.
    for y0 in (118, 136):
        c.fill(rrect(cx, y0 + 7, 6.5, 6.5, 2.5), GROOVE, bbox=box)
        c.fill(rrect(cx, y0 + 7, 5, 5, 2), (0x33, 0x3C, 0x48), bbox=box)
    c.fill(polyline([(cx - 2.5, 123), (cx, 120.5), (cx + 2.5, 123)]), TEXT_DIM, stroke=1.2, bbox=box)
    c.fill(polyline([(cx - 2.5, 141), (cx, 143.5), (cx + 2.5, 141)]), TEXT_DIM, stroke=1.2, bbox=box)
    c.fill(circle(cx, 168, 7.5), GROOVE, bbox=box)
    c.fill(circle(cx, 168, 6), (0x33, 0x3C, 0x48), bbox=box)
    c.fill(circle(cx, 168, 2.4), TEXT_DIM, stroke=1.1, bbox=box)
    c.fill(rrect(cx, 197, 8, 6, 3), GROOVE, bbox=box)
    c.fill(rrect(cx, 197, 6.5, 4.5, 2.2), (0x33, 0x3C, 0x48), bbox=box)
    # Side buttons straddling the edge.
    for name, rect, _ in geo.mouse_buttons():
        if name in ("key_3", "key_4", "key_9", "key_10"):
            l, t, r, b = rect
            c.fill(rrect_ltrb(l, t, r, b, 5), (0x10, 0x13, 0x18), bbox=bbox_of(rect))
            c.fill(rrect_ltrb(l + 1.5, t + 1.5, r - 1.5, b - 1.5, 4), mix(RAISED, BORDER_STRONG, 0.6), bbox=bbox_of(rect))
    # LED windows (dark until lit).
    for name, rect in geo.mouse_lights():
        l, t, r, b = rect
        c.fill(rrect_ltrb(l + 2, t + 2, r - 2, b - 2, 3), (0x1C, 0x22, 0x2A), bbox=bbox_of(rect))
    # The logo on the palm.
    lx = (geo.MOUSE_LOGO[0] + geo.MOUSE_LOGO[2]) / 2.0
    ly = (geo.MOUSE_LOGO[1] + geo.MOUSE_LOGO[3]) / 2.0
    c.fill(mouse_logo_shape(lx, ly, 1.0), (0x39, 0x42, 0x4F), bbox=bbox_of(geo.MOUSE_LOGO))
    # The zone strip: a well with 15 cells.
    cells = geo.mouse_strip_cells()
    l, t = cells[0][1][0] - 7, cells[0][1][1] - 7
    r, b = cells[-1][1][2] + 7, cells[-1][1][3] + 7
    c.fill(rrect_ltrb(l, t, r, b, 9), BG_DEEP, bbox=(l - 2, t - 2, r + 2, b + 2))
    c.fill(rrect_ltrb(l, t, r, b, 9), BORDER, stroke=1, bbox=(l - 2, t - 2, r + 2, b + 2))
    for _, rect in cells:
        c.fill(rrect_ltrb(*rect, 4), (0x1A, 0x20, 0x28), bbox=bbox_of(rect))
    save(c, out, "mouse.png")


# ---------------------------------------------------------------- keyboard
def keyboard(out):
    w, h = geo.KB_SIZE
    c = Canvas(w, h)
    l, t, r, b = geo.KB_BODY
    c.fill(soft(rrect_ltrb(l + 4, t + 8, r - 4, b + 6, 14), 9), (0, 0, 0), alpha=0.6)
    c.fill(rrect_ltrb(l, t, r, b, 12), vgrad(BODY_HI, BODY_LO, t, b))
    c.fill(rrect_ltrb(l + 0.5, t + 0.5, r - 0.5, b - 0.5, 11.5), BORDER_STRONG, stroke=1)
    # A thin accent line along the front edge.
    c.fill(polyline([(l + 40, b - 1.5), (r - 40, b - 1.5)]), ACCENT, stroke=1, alpha=0.35)
    # The plate under the keys of each block.
    u, ox, oy = geo.KB_U, geo.KB_OX, geo.KB_OY
    blocks = [(0, 1.5, 1, 6.5), (geo.KB_X0, 0, geo.KB_X0 + 15, 6.5), (geo.KB_NAV, 0, geo.KB_NAV + 3, 6.5),
              (geo.KB_PAD, 1.5, geo.KB_PAD + 4, 6.5)]
    for x0, y0, x1, y1 in blocks:
        rect = (ox + x0 * u - 2, oy + y0 * u - 2, ox + x1 * u + 2, oy + y1 * u + 2)
        c.fill(rrect_ltrb(*rect, 4), GROOVE, bbox=bbox_of(rect))
    # Status lights above the number pad.
    for i in range(3):
        x = ox + (geo.KB_PAD + 0.35 + 0.45 * i) * u
        c.fill(circle(x, oy + 0.5 * u, 2), (0x2E, 0x36, 0x42))
    # Keycaps: a darker skirt and a lighter top.
    for _, _, x, y, kw, kh in geo.keyboard_keys():
        cl, ct, cr, cb = geo.keycap_rect(x, y, kw, kh)
        box = (cl - 2, ct - 2, cr + 2, cb + 2)
        c.fill(rrect_ltrb(cl, ct, cr, cb, 3.5), (0x14, 0x18, 0x1E), bbox=box)
        c.fill(rrect_ltrb(cl + 2, ct + 1.2, cr - 2, cb - 3, 2.5), vgrad((0x2C, 0x34, 0x3F), (0x22, 0x28, 0x31), ct, cb),
               bbox=box)
    # The cable leaves at the back.
    c.fill(rrect((l + r) / 2.0, t - 1, 14, 4, 2), (0x18, 0x1C, 0x22))
    save(c, out, "keyboard.png")


# ---------------------------------------------------------------- mouse pad
def mousepad(out):
    w, h = geo.PAD_SIZE
    c = Canvas(w, h)
    l, t, r, b = geo.PAD_BODY
    cx = geo.PAD_CX
    c.fill(soft(rrect_ltrb(l + 4, t + 8, r - 4, b + 8, 18), 10), (0, 0, 0), alpha=0.6)
    c.fill(rrect_ltrb(l, t, r, b, 16), (0x12, 0x15, 0x1A))
    # The cloth: a fine woven texture, lit from the top left.
    def cloth(x, y):
        weave = 0.5 + 0.5 * math.sin(x * 1.9) * math.sin(y * 1.9)
        base = mix((0x1D, 0x22, 0x2A), (0x13, 0x17, 0x1D), min(1.0, (x - l) / 800.0 + (y - t) / 400.0))
        base = mix(base, (0x24, 0x2A, 0x33), 0.18 * weave)
        return (base[0], base[1], base[2], 1.0)
    c.fill(rrect_ltrb(l + 14, t + 14, r - 14, b - 14, 8), cloth)
    # The light channel round the edge.
    c.fill(rrect_ltrb(l + 8, t + 8, r - 8, b - 8, 11), GROOVE, stroke=7)
    c.fill(rrect_ltrb(l + 0.5, t + 0.5, r - 0.5, b - 0.5, 15.5), BORDER_STRONG, stroke=1)
    for name, rect in geo.pad_lights()[1:]:
        pl, pt, pr, pb = rect
        c.fill(rrect_ltrb(pl + 2, pt + 2, pr - 2, pb - 2, 3), (0x1C, 0x22, 0x2A), bbox=bbox_of(rect))
    # The hub with its logo and the cable.
    c.fill(capsule(cx, 0, cx, t - 18, 3), (0x1A, 0x1E, 0x25))
    c.fill(rrect(cx, t - 7, 32, 14, 7), (0x10, 0x13, 0x18))
    c.fill(rrect(cx, t - 8, 30, 12.5, 6), vgrad(BODY_HI, BODY_LO, t - 20, t + 4))
    c.fill(rrect(cx, t - 8, 30, 12.5, 6), BORDER_STRONG, stroke=1)
    c.fill(mouse_logo_shape(cx, t - 9, 0.55), (0x39, 0x42, 0x4F))
    # A faint mark in the corner of the cloth.
    c.fill(polyline([(r - 60, b - 30), (r - 30, b - 30)]), TEXT_OFF, stroke=1.2, alpha=0.6)
    save(c, out, "mousepad.png")


# ---------------------------------------------------------------- headset
def headset(out):
    w, h = geo.HS_SIZE
    c = Canvas(w, h)
    (lx, ly), (rx, ry) = geo.HS_CUPS
    cx = (lx + rx) / 2.0
    # Headband: an arc from cup to cup, with a cushion under it.
    band = arc_points(cx, 200, 124, 180, 360, 60)
    band_line = polyline(band)
    c.fill(lambda x, y: (band_line(x, y) - 10) / 4.0, (0, 0, 0), alpha=0.45)
    c.fill(polyline(band), (0x12, 0x15, 0x1A), stroke=20)
    c.fill(polyline(band), vgrad(BODY_HI, BODY_LO, 70, 200), stroke=16)
    c.fill(polyline(arc_points(cx, 200, 112, 200, 340, 50)), (0x14, 0x18, 0x1E), stroke=9)
    # The logo plate on top.
    c.fill(rrect(cx, 61, 24, 9, 4.5), GROOVE)
    c.fill(rrect(cx, 61, 24, 9, 4.5), BORDER_STRONG, stroke=1)
    # Yokes and ear cups.
    for x, y in geo.HS_CUPS:
        c.fill(rrect(x, y - 70, 7, 24, 3), (0x2A, 0x31, 0x3C))
        c.fill(rrect(x, y - 70, 7, 24, 3), BORDER_STRONG, stroke=1)
        c.fill(soft(circle(x + 3, y + 8, 66), 8), (0, 0, 0), alpha=0.55)
        c.fill(circle(x, y, 64), (0x12, 0x15, 0x1A))
        c.fill(circle(x, y, 62), vgrad(BODY_HI, BODY_LO, y - 62, y + 62))
        c.fill(circle(x, y, 62), BORDER_STRONG, stroke=1)
        c.fill(circle(x, y, 48), (0x1A, 0x1F, 0x27))
        c.fill(circle(x, y, geo.HS_RING), GROOVE, stroke=9)
        c.fill(circle(x, y, 22), vgrad((0x2A, 0x31, 0x3C), (0x1C, 0x21, 0x29), y - 22, y + 22))
        c.fill(mouse_logo_shape(x, y, 0.7), (0x39, 0x42, 0x4F))
    for name, rect in geo.headset_lights()[:12]:
        pl, pt, pr, pb = rect
        c.fill(circle((pl + pr) / 2.0, (pt + pb) / 2.0, 4.5), (0x22, 0x29, 0x33), bbox=bbox_of(rect))
    # The microphone boom from the left cup.
    boom = [(lx - 30, ly + 48), (lx - 26, ly + 90), (lx - 6, ly + 118), (lx + 30, ly + 128)]
    c.fill(polyline(boom), (0x12, 0x15, 0x1A), stroke=8)
    c.fill(polyline(boom), (0x2A, 0x31, 0x3C), stroke=5)
    c.fill(capsule(lx + 30, ly + 128, lx + 44, ly + 128, 6), (0x1A, 0x1F, 0x27))
    c.fill(capsule(lx + 30, ly + 128, lx + 44, ly + 128, 6), BORDER_STRONG, stroke=1)
    save(c, out, "headset.png")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "skin")
    os.makedirs(os.path.join(out, "device"), exist_ok=True)
    button_images(out)
    battery_images(out)
    mouse(out)
    keyboard(out)
    mousepad(out)
    headset(out)


if __name__ == "__main__":
    main()
