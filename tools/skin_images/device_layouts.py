#!/usr/bin/env python3
"""Geometry of the device pictures and the layouts of the four device pages.

One description serves both the pictures (device_pictures.py draws the
product under the buttons) and the layout files written here:
data/skin/XML/DeviceXml/{mousedevice,keyboarddevice,mousepaddevice,hs6533device}.xml.

Each page is the device object (a horizontal layout) holding
  - its picture: a "SelectPanel" named after the device
    ("mouse_device_key_light", "keyboard_device_key_light",
    "mousepad_device_key_light", "hs6533_device_key_light") with the product
    picture as background and one floating "DeviceKeyButton" per key
    ("key_"n) and per light zone ("light_"n) on it;
  - a card with the function pages: the tab layout "device_function_switch"
    whose page 0 holds the tab layout "device_key_function_switch". The
    mouse's card has the profile panel at its top (with the tabs that choose
    the function page), the lighting, key and macro panels and its settings
    page (mouse_function_card); the other pages hold placeholders.

Usage: device_layouts.py [SKIN_DIR]   (default: data/skin next to this tools folder)
"""

import os
import sys
from xml.sax.saxutils import quoteattr

# ---------------------------------------------------------------- common looks
KEY_HOT = "file='device/zone_hot.png' corner='6,6,6,6'"
KEY_PUSHED = "file='device/zone_pushed.png' corner='6,6,6,6'"
KEYSET_MARK = "file='device/keyset_mark.png' corner='1,8,8,1'"
PILL_GLOW = "file='device/led_pill.png' corner='8,8,8,8'"
DOT_GLOW = "device/led_dot.png"
CELL_GLOW = "file='device/led_cell.png' corner='6,6,6,6'"
KEYCAP_GLOW = "file='device/key_glow.png' corner='7,7,7,7'"
LOGO_GLOW = "device/mouse_logo_glow.png"

# ---------------------------------------------------------------- mouse
MOUSE_SIZE = (340, 440)
MOUSE_CX = 170


def mouse_outline_half_width(t):
    """Half width of the mouse body at t = 0 (front) .. 1 (back)."""
    import math
    t = min(1.0, max(0.0, t))
    # A narrower nose, the widest point behind the middle, round ends.
    base = 48 + 26 * math.sin(math.pi * t ** 1.6)
    p = 3.0 if t < 0.5 else 5.0   # a rounder nose, a fuller tail
    ends = max(0.0, 1.0 - abs(2 * t - 1) ** p) ** (1.0 / p)
    return base * ends


MOUSE_TOP, MOUSE_BOTTOM = 34, 336
# Light zones: 0-6 down the left side (front to back), 14 at the tail,
# 7-13 up the right side (back to front); the effects pair 0/13, 1/12, ...
MOUSE_ZONE_T = [0.20, 0.30, 0.40, 0.50, 0.60, 0.70, 0.80]


def mouse_zone_points():
    pts = {}
    for i, t in enumerate(MOUSE_ZONE_T):
        y = MOUSE_TOP + t * (MOUSE_BOTTOM - MOUSE_TOP)
        hw = mouse_outline_half_width(t) - 11  # clear of the side buttons on the edge
        pts[i] = (MOUSE_CX - hw, y)
        pts[13 - i] = (MOUSE_CX + hw, y)
    pts[14] = (MOUSE_CX, MOUSE_BOTTOM - 15)
    return pts


def mouse_t(y):
    return (y - MOUSE_TOP) / float(MOUSE_BOTTOM - MOUSE_TOP)


def mouse_side_button(y0, y1, right=False):
    """A side button on the body's edge between y0 and y1, mostly outside it
    so that the light zones along the edge stay clear."""
    hw = mouse_outline_half_width(mouse_t((y0 + y1) / 2.0))
    if right:
        return (MOUSE_CX + hw - 3, y0, MOUSE_CX + hw + 8, y1)
    return (MOUSE_CX - hw - 8, y0, MOUSE_CX - hw + 3, y1)


MOUSE_SPLIT_Y = 150   # where the main buttons end


def mouse_buttons():
    cx = MOUSE_CX
    out = []
    # key_0 / key_1: the two main buttons; key_2 the wheel.
    out.append(("key_0", (cx - 50, 44, cx - 11, MOUSE_SPLIT_Y - 4), "Left button"))
    out.append(("key_1", (cx + 11, 44, cx + 50, MOUSE_SPLIT_Y - 4), "Right button"))
    out.append(("key_2", (cx - 8, 64, cx + 8, 110), "Wheel"))
    # key_3 / key_4: forward and back on the left side.
    out.append(("key_3", mouse_side_button(166, 200), "Forward"))
    out.append(("key_4", mouse_side_button(206, 240), "Back"))
    # key_5 / key_6 / key_7: DPI up, DPI down, DPI cycle behind the wheel.
    out.append(("key_5", (cx - 7, 118, cx + 7, 132), "DPI +"))
    out.append(("key_6", (cx - 7, 136, cx + 7, 150), "DPI -"))
    out.append(("key_7", (cx - 8, 160, cx + 8, 176), "DPI cycle"))
    # key_8: mode button on the palm; key_9: front side button; key_10: right side.
    out.append(("key_8", (cx - 9, 190, cx + 9, 204), "Mode"))
    out.append(("key_9", mouse_side_button(124, 156), "Side front"))
    out.append(("key_10", mouse_side_button(180, 216, right=True), "Right side"))
    return out


def mouse_lights():
    out = []
    for i, (x, y) in sorted(mouse_zone_points().items()):
        if i == 14:
            out.append(("light_14", (int(x - 13), int(y - 6), int(x + 13), int(y + 6))))
        else:
            out.append(("light_%d" % i, (int(x - 6), int(y - 13), int(x + 6), int(y + 13))))
    return out


MOUSE_LOGO = (MOUSE_CX - 17, 240, MOUSE_CX + 17, 274)
MOUSE_STRIP_Y = 392
MOUSE_CELL = 16
MOUSE_CELL_GAP = 3


def mouse_strip_cells():
    n = 15
    width = n * MOUSE_CELL + (n - 1) * MOUSE_CELL_GAP
    x0 = (MOUSE_SIZE[0] - width) // 2
    return [("light_0_%d" % i, (x0 + i * (MOUSE_CELL + MOUSE_CELL_GAP), MOUSE_STRIP_Y,
                                x0 + i * (MOUSE_CELL + MOUSE_CELL_GAP) + MOUSE_CELL, MOUSE_STRIP_Y + MOUSE_CELL))
            for i in range(n)]


# ---------------------------------------------------------------- keyboard
KB_U = 24
KB_SIZE = (620, 236)
KB_BODY = (10, 10, 610, 196)     # left, top, right, bottom
KB_OX, KB_OY = 22, 24            # top-left of the key grid (units start here)
KB_X0 = 1.5                      # main block after the macro column
KB_NAV = KB_X0 + 15.25
KB_PAD = KB_NAV + 3.25


def _row(keys, x, y):
    """keys: list of (position, legend, width); returns placed keys."""
    out = []
    for pos, legend, w in keys:
        if pos is not None:
            out.append((pos, legend, x, y, w, 1.0))
        x += w
    return out


def keyboard_keys():
    """(position, legend, x, y, w, h) in key units for every key that exists."""
    k = []
    x0 = KB_X0
    # Function row.
    k += [(0, "Esc", x0, 0, 1, 1)]
    k += [(1 + i, "F%d" % (i + 1), x0 + 2 + i, 0, 1, 1) for i in range(4)]
    k += [(5 + i, "F%d" % (i + 5), x0 + 6.5 + i, 0, 1, 1) for i in range(4)]
    k += [(9 + i, "F%d" % (i + 9), x0 + 11 + i, 0, 1, 1) for i in range(4)]
    k += [(13, "PS", KB_NAV, 0, 1, 1), (14, "SL", KB_NAV + 1, 0, 1, 1), (15, "PB", KB_NAV + 2, 0, 1, 1)]
    k += [(16, "GM", KB_PAD + 2, 0, 1, 1), (17, "FX", KB_PAD + 3, 0, 1, 1)]
    # Macro column.
    k += [(120 + i, "M%d" % (i + 1), 0, 1.5 + i, 1, 1) for i in range(5)]
    y = 1.5
    digits = "1234567890"
    k += _row([(21, "`", 1)] + [(22 + i, digits[i], 1) for i in range(10)] +
              [(32, "-", 1), (33, "=", 1), (34, "Bksp", 2)], x0, y)
    k += [(35, "In", KB_NAV, y, 1, 1), (36, "Hm", KB_NAV + 1, y, 1, 1), (37, "PU", KB_NAV + 2, y, 1, 1)]
    k += [(38, "NL", KB_PAD, y, 1, 1), (39, "/", KB_PAD + 1, y, 1, 1), (40, "*", KB_PAD + 2, y, 1, 1),
          (41, "-", KB_PAD + 3, y, 1, 1)]
    y = 2.5
    qwerty = "QWERTYUIOP"
    k += _row([(42, "Tab", 1.5)] + [(43 + i, qwerty[i], 1) for i in range(10)] +
              [(53, "[", 1), (54, "]", 1), (55, "\\", 1.5)], x0, y)
    k += [(56, "Dl", KB_NAV, y, 1, 1), (57, "En", KB_NAV + 1, y, 1, 1), (58, "PD", KB_NAV + 2, y, 1, 1)]
    k += [(59, "7", KB_PAD, y, 1, 1), (60, "8", KB_PAD + 1, y, 1, 1), (61, "9", KB_PAD + 2, y, 1, 1),
          (119, "+", KB_PAD + 3, y, 1, 2)]
    y = 3.5
    asdf = "ASDFGHJKL"
    k += _row([(63, "Caps", 1.75)] + [(64 + i, asdf[i], 1) for i in range(9)] +
              [(73, ";", 1), (74, "'", 1), (75, "Enter", 2.25)], x0, y)
    k += [(76, "4", KB_PAD, y, 1, 1), (77, "5", KB_PAD + 1, y, 1, 1), (78, "6", KB_PAD + 2, y, 1, 1)]
    y = 4.5
    zxcv = "ZXCVBNM,./"
    zxcv_pos = [85, 86, 87, 88, 89, 90, 91, 92, 93, 94]
    k += _row([(84, "Shift", 2.25)] + [(zxcv_pos[i], zxcv[i], 1) for i in range(10)] +
              [(95, "Shift", 2.75)], x0, y)
    k += [(96, "\u2191", KB_NAV + 1, y, 1, 1)]
    k += [(97, "1", KB_PAD, y, 1, 1), (98, "2", KB_PAD + 1, y, 1, 1), (99, "3", KB_PAD + 2, y, 1, 1),
          (118, "\u21B5", KB_PAD + 3, y, 1, 2)]
    y = 5.5
    k += _row([(105, "Ctrl", 1.25), (106, "Win", 1.25), (107, "Alt", 1.25), (108, "", 5.25),
               (109, "Alt", 1.25), (125, "Win", 1.25), (110, "Fn", 1.25), (111, "\u2261", 1), (112, "Ctrl", 1.25)], x0, y)
    k += [(113, "\u2190", KB_NAV, y, 1, 1), (114, "\u2193", KB_NAV + 1, y, 1, 1), (115, "\u2192", KB_NAV + 2, y, 1, 1)]
    k += [(116, "0", KB_PAD, y, 2, 1), (117, ".", KB_PAD + 2, y, 1, 1)]
    return k


def keycap_rect(x, y, w, h):
    """The keycap of a key in picture pixels (left, top, right, bottom)."""
    left = KB_OX + x * KB_U + 1.5
    top = KB_OY + y * KB_U + 1.5
    return (left, top, KB_OX + (x + w) * KB_U - 1.5, KB_OY + (y + h) * KB_U - 1.5)


# ---------------------------------------------------------------- mouse pad
PAD_SIZE = (440, 320)
PAD_BODY = (20, 34, 420, 284)
PAD_CX = 220


def pad_lights():
    """light_0 is the hub's logo; 1-14 run round the edge, mirrored in pairs."""
    l, t, r, b = PAD_BODY
    out = [("light_0", (PAD_CX - 22, t - 20, PAD_CX + 22, t + 2))]
    top_y, bottom_y = t + 8, b - 8
    left_x, right_x = l + 8, r - 8
    half = [  # (zone, centre x, centre y, horizontal)
        (1, PAD_CX - 70, top_y, True), (2, l + 70, top_y, True),
        (3, left_x, t + 85, False), (4, left_x, b - 85, False),
        # Six zones spread evenly along the bottom edge, 52 px apart.
        (5, l + 70, bottom_y, True), (6, l + 122, bottom_y, True), (7, PAD_CX - 26, bottom_y, True),
    ]
    for zone, x, y, horizontal in half:
        for z, cx in ((zone, x), (15 - zone, 2 * PAD_CX - x)):
            if horizontal:
                out.append(("light_%d" % z, (int(cx - 22), int(y - 5), int(cx + 22), int(y + 5))))
            else:
                out.append(("light_%d" % z, (int(cx - 5), int(y - 22), int(cx + 5), int(y + 22))))
    out.sort(key=lambda item: int(item[0].split("_")[1]))
    return out


# ---------------------------------------------------------------- headset
HS_SIZE = (360, 450)
HS_CUPS = ((92, 262), (268, 262))   # centres of the ear cups' outer faces
HS_RING = 36                        # radius of the light ring


def headset_lights():
    import math
    out = []
    for cup, (cx, cy) in enumerate(HS_CUPS):
        for i in range(6):
            a = math.radians(-90 + 60 * i)
            x, y = cx + HS_RING * math.cos(a), cy + HS_RING * math.sin(a)
            zone = cup * 6 + i
            out.append(("light_%d" % zone, (int(round(x - 9)), int(round(y - 9)), int(round(x + 9)), int(round(y + 9)))))
    out.append(("light_12", (180 - 20, 52, 180 + 20, 70)))
    return out


# ---------------------------------------------------------------- XML
def pos(rect):
    return "%d,%d,%d,%d" % tuple(int(round(v)) for v in rect)


def button(name, rect, style, tooltip=None, text=None, visible=True, extra=""):
    attrs = ['name=%s' % quoteattr(name), 'float="true"', 'pos="%s"' % pos(rect), 'style="%s"' % style]
    if text:
        attrs.append('text=%s' % quoteattr(text))
    if tooltip:
        attrs.append('tooltip=%s' % quoteattr(tooltip))
    if not visible:
        attrs.append('visible="false"')
    if extra:
        attrs.append(extra)
    return "      <DeviceKeyButton %s/>" % " ".join(attrs)


STYLES = """  <!-- Buttons of the device pictures: a light zone shows its LED through
       "lightimage" (tinted with the zone's colour); a key shows a hover frame
       and, when its assignment is not the default, the key-set mark. -->
  <Style name="device_key" value="hotimage=&quot;%(hot)s&quot; pushedimage=&quot;%(pushed)s&quot; keysetimage=&quot;%(mark)s&quot; borderround=&quot;6&quot; cursor=&quot;hand&quot;"/>
  <Style name="device_keycap" value="hotimage=&quot;%(hot)s&quot; pushedimage=&quot;%(pushed)s&quot; keysetimage=&quot;%(mark)s&quot; borderround=&quot;4&quot; font=&quot;10&quot; textcolor=&quot;#FFC3CBD6&quot; textpadding=&quot;0,0,0,1&quot; hottextcolor=&quot;#FFFFFFFF&quot; cursor=&quot;hand&quot;"/>
  <Style name="device_led_pill" value="lightimage=&quot;%(pill)s&quot; mouse=&quot;false&quot;"/>
  <Style name="device_led_dot" value="lightimage=&quot;%(dot)s&quot; mouse=&quot;false&quot;"/>
  <Style name="device_led_cell" value="lightimage=&quot;%(cell)s&quot; borderround=&quot;4&quot;"/>
  <Style name="device_led_key" value="lightimage=&quot;%(keycap)s&quot; mouse=&quot;false&quot;"/>
  <Style name="device_led_logo" value="lightimage=&quot;%(logo)s&quot; mouse=&quot;false&quot;"/>
""" % {"hot": KEY_HOT, "pushed": KEY_PUSHED, "mark": KEYSET_MARK, "pill": PILL_GLOW, "dot": DOT_GLOW,
       "cell": CELL_GLOW, "keycap": KEYCAP_GLOW, "logo": LOGO_GLOW}

# The placeholders' texts are language keys (data/skin/lan_*.xml).
PLACEHOLDER = """        <VerticalLayout name=%(name)s inset="0,4,0,0" childpadding="6">
          <Label text=%(title)s resourcetext="true" class="section" font="8" height="18"/>
          <Text text=%(hint)s resourcetext="true" class="dim" font="8" height="40"/>
          <Control/>
        </VerticalLayout>"""

# Every page: the picture centred in the room left of the function card,
# whose width is the same on every page.
CARD_WIDTH = 324
CARD_GAP = 16


def placeholder(name, title, hint):
    return PLACEHOLDER % {"name": quoteattr(name), "title": quoteattr(title), "hint": quoteattr(hint)}


def function_card(pages):
    """pages: dict with the titles of the function pages of this device."""
    key_pages = "\n".join(placeholder(*p) for p in pages["key"])
    other = "\n".join(placeholder(*p) for p in pages["other"])
    return """    <!-- Function pages: device_function_switch page 0 holds the light and
         key pages (device_key_function_switch); pages 1-3 hold macros,
         pointer and system settings. The panels are placed into them. -->
    <VerticalLayout name="device_function_area" class="card" width="%d" padding="%d,0,0,0" inset="16,14,16,16" childpadding="8">
      <TabLayout name="device_function_switch">
        <TabLayout name="device_key_function_switch">
%s
        </TabLayout>
%s
      </TabLayout>
    </VerticalLayout>""" % (CARD_WIDTH, CARD_GAP,
                             key_pages.replace("\n        ", "\n          ").replace("        <Vertical", "          <Vertical", 1),
                             other)


COMMON_PAGES = {
    "key": [("device_light_page", "page_light_title", "page_light_text"),
            ("device_key_page", "page_key_title", "page_key_text"),
            ("device_system_key_page", "page_key_options_title", "page_key_options_text")],
    "other": [("device_macro_page", "page_macro_title", "page_macro_text"),
              ("device_pointer_page", "page_pointer_title", "page_pointer_text"),
              ("device_system_page", "page_system_title", "page_system_text")],
}


def caption(name, text_key, rect, section=False):
    """The line under a device picture, a language key, alike on every page."""
    cls = "section" if section else "dim"
    return '\n      <Label name="%s" float="true" pos="%s" text="%s" resourcetext="true" class="%s" font="8" align="center"/>' % (
        name, pos(rect), text_key, cls)


def page(device_class, page_name, panel_name, size, picture, buttons, comment, extra_children="", card=None):
    w, h = size
    return """<?xml version="1.0" encoding="utf-8"?>
<!-- %(comment)s
     Written by tools/skin_images/device_layouts.py; change the script, not this file. -->
<Window>
  <Include source="styles.xml"/>
%(styles)s  <%(cls)s name=%(page)s inset="0,12,0,12" childvalign="vcenter">
    <Control/>
    <SelectPanel name=%(panel)s width="%(w)d" height="%(h)d" bkimage="%(picture)s">
%(buttons)s%(extra)s
    </SelectPanel>
    <Control/>
%(card)s
  </%(cls)s>
</Window>
""" % {"comment": comment, "styles": STYLES, "cls": device_class, "page": quoteattr(page_name),
       "panel": quoteattr(panel_name), "w": w, "h": h, "picture": picture, "buttons": "\n".join(buttons),
       "extra": extra_children,
       "card": card if card is not None else function_card(COMMON_PAGES)}


# ---------------------------------------------------------------- the mouse's function card
# The mouse page's card: a tab strip over the function pages, the lighting and
# key panels (built from their own layout files by the main window), and the
# settings page with its DPI stages, report rate and pointer and wheel
# settings. The device object finds these controls by name.
#
# Option groups are exclusive across the whole main window (every device page
# lives in it), so the mouse's groups carry the prefix "mouse_".

class E(object):
    """An element of a layout: tag, attributes in writing order, children."""

    def __init__(self, tag, attrs, children):
        self.tag = tag
        self.attrs = list(attrs)
        self.children = list(children)

    def render(self, depth):
        pad = "  " * depth
        text = " ".join("%s=%s" % (name, quoteattr(str(value))) for name, value in self.attrs)
        head = "%s<%s%s" % (pad, self.tag, " " + text if text else "")
        if not self.children:
            return head + "/>"
        inner = "\n".join(child.render(depth + 1) for child in self.children)
        return "%s>\n%s\n%s</%s>" % (head, inner, pad, self.tag)


class Comment(object):
    def __init__(self, text):
        self.text = text

    def render(self, depth):
        pad = "  " * depth
        lines = self.text.split("\n")
        return pad + "<!-- " + ("\n" + pad + "     ").join(lines) + " -->"


def el(tag, *children, **kw):
    """An element; its attributes are the pairs of `a`, written in that order."""
    return E(tag, kw.get("a", []), children)


# The pages of the settings page: (language key, width of its option).
MOUSE_SETTING_OPTIONS = [("mouse_option_dpi", 70), ("mouse_option_rate", 100), ("mouse_option_pointer", 114)]
OPTION_GAP = 4
MOUSE_POLLING_RATES = [125, 250, 500, 1000, 2000]   # index 0-4 of the settings block
MOUSE_STAGE_COLOURS = ["#FFFF3B5C", "#FF7CFF4F", "#FF00D4FF", "#FFFFB547", "#FFB06CFF"]
MOUSE_STAGES = 5
DPI_ROW_HEIGHT = 26
DPI_ROW_GAP = 6
ROW_LABEL_WIDTH = 124


def text_attrs(key):
    return [("text", key), ("resourcetext", "true")]


def section(key, extra=()):
    return el("Label", a=text_attrs(key) + [("class", "section"), ("font", "8"), ("height", "18")] + list(extra))


def placeholder_page(name, title, hint):
    return el("VerticalLayout",
              section(title),
              el("Text", a=text_attrs(hint) + [("class", "dim"), ("font", "8"), ("height", "40")]),
              el("Control"),
              a=[("name", name), ("inset", "0,4,0,0"), ("childpadding", "6")])


def panel_page(name, panel_class):
    """A page holding a panel that the main window builds from its own layout;
    the panel takes the whole page."""
    return el("VerticalLayout", el(panel_class), a=[("name", name), ("inset", "0,4,0,0")])


def dpi_row(stage):
    """One DPI stage: its on/off box, then the stage's layout (disabled while
    the stage is off) with the active-stage choice, slider, typed value and
    colour. The on/off box stays outside that layout so that a stage that is
    off can be switched on again."""
    s = str(stage)
    stage_layout = el(
        "HorizontalLayout",
        el("Option", a=[("name", "DPI_select_check_" + s), ("style", "option_chip"), ("group", "mouse_dpi_stage"),
                        ("text", str(stage + 1)), ("font", "8"), ("width", "24"), ("height", "24")]
           + ([("selected", "true")] if stage == 0 else [])),
        el("Slider", a=[("name", "DPI_slider_" + s), ("style", "slider_inactive"),
                        ("thumbimage", "Control/SliderBar2_Thumb.png"), ("min", "0"), ("max", "100"), ("value", "0")]),
        el("Edit", a=[("name", "DPI_edit_" + s), ("numberonly", "true"), ("maxchar", "5"), ("font", "8"),
                      ("width", "58"), ("height", "24"), ("tipvalue", "DPI")]),
        el("Button", a=[("name", "DPI_color_option_" + s), ("style", "colour_swatch"),
                        ("bkcolor", MOUSE_STAGE_COLOURS[stage])]),
        a=[("name", "DPI_layout_" + s), ("childpadding", "8"), ("childvalign", "vcenter")])
    return el("HorizontalLayout",
              el("CheckBox", a=[("name", "DPI_enable_check_" + s), ("style", "check"), ("selected", "true")]),
              stage_layout,
              a=[("height", str(DPI_ROW_HEIGHT)), ("childpadding", "8"), ("childvalign", "vcenter")])


def dpi_page():
    rows_height = MOUSE_STAGES * DPI_ROW_HEIGHT + (MOUSE_STAGES - 1) * DPI_ROW_GAP
    return el("VerticalLayout",
              section("dpi_stages_title"),
              el("VerticalLayout", *[dpi_row(s) for s in range(MOUSE_STAGES)],
                 a=[("height", str(rows_height)), ("childpadding", str(DPI_ROW_GAP))]),
              el("Text", a=text_attrs("dpi_stages_hint") + [("class", "dim"), ("font", "9"), ("height", "30")]),
              el("Label", a=[("name", "dpi_unavailable_hint")] + text_attrs("dpi_unavailable_text")
                 + [("class", "warning"), ("font", "9"), ("wordbreak", "true"), ("height", "30"),
                    ("visible", "false")]),
              el("Control"),
              a=[("name", "mouse_dpi_page"), ("inset", "0,4,0,0"), ("childpadding", "8")])


def check_row(name, key):
    return el("HorizontalLayout",
              el("CheckBox", a=[("name", name), ("style", "check")]),
              el("Label", a=text_attrs(key) + [("height", "22")]),
              a=[("height", "22"), ("childpadding", "8"), ("childvalign", "vcenter")])


def slider_row(key, name, low, high, value):
    return el("HorizontalLayout",
              el("Label", a=text_attrs(key) + [("width", str(ROW_LABEL_WIDTH)), ("height", "22")]),
              el("Slider", a=[("name", name), ("style", "slider"), ("min", str(low)), ("max", str(high)),
                              ("value", str(value))]),
              a=[("height", "22"), ("childpadding", "8"), ("childvalign", "vcenter")])


def rate_page():
    rates = [el("Option", a=[("name", "polling_rate_option_%d" % i), ("style", "option_chip"),
                             ("group", "mouse_polling_rate")] + text_attrs("polling_rate_%d" % rate)
                + [("font", "9")] + ([("selected", "true")] if rate == 1000 else []))
             for i, rate in enumerate(MOUSE_POLLING_RATES)]
    return el("VerticalLayout",
              section("polling_rate_title"),
              el("HorizontalLayout", *rates, a=[("height", "28"), ("childpadding", "4")]),
              el("Text", a=text_attrs("polling_rate_hint") + [("class", "dim"), ("font", "9"), ("height", "30")]),
              el("Control", a=[("class", "separator"), ("height", "1")]),
              check_row("angle_correction_check", "angle_correction_text"),
              el("Label", a=text_attrs("angle_correction_hint") + [("class", "dim"), ("font", "9"), ("height", "16"),
                                                                  ("padding", "26,0,0,0"), ("endellipsis", "true")]),
              el("Control"),
              a=[("name", "mouse_rate_page"), ("inset", "0,4,0,0"), ("childpadding", "8")])


def pointer_page():
    return el("VerticalLayout",
              section("pointer_section_title"),
              slider_row("pointer_speed_text", "pointer_speed_slider", 1, 20, 10),
              check_row("pointer_precision_check", "pointer_precision_text"),
              slider_row("double_click_text", "double_click_slider", 200, 900, 500),
              section("wheel_section_title", [("padding", "0,6,0,0")]),
              slider_row("scroll_speed_text", "scroll_speed_slider", 1, 20, 3),
              check_row("scrolls_page_check", "scrolls_page_text"),
              el("Control"),
              a=[("name", "mouse_pointer_page"), ("inset", "0,4,0,0"), ("childpadding", "8")])


def settings_page():
    options = [el("Option", a=[("name", "mouse_device_seting_option_%d" % i), ("style", "option_chip"),
                               ("group", "mouse_setting_option")] + text_attrs(key)
                  + [("font", "8"), ("width", str(width))] + ([("selected", "true")] if i == 0 else []))
               for i, (key, width) in enumerate(MOUSE_SETTING_OPTIONS)]
    return el("VerticalLayout",
              el("HorizontalLayout", *options, a=[("name", "mouse_option_layout"), ("height", "28"),
                                                  ("childpadding", str(OPTION_GAP))]),
              el("TabLayout", dpi_page(), rate_page(), pointer_page(), a=[("name", "mouse_device_seting_layout")]),
              a=[("name", "device_system_page"), ("inset", "0,4,0,0"), ("childpadding", "8")])


CARD_INSET = 16                                  # left and right inset of the mouse's card
CARD_INNER_WIDTH = CARD_WIDTH - 2 * CARD_INSET   # 292
assert sum(w for _, w in MOUSE_SETTING_OPTIONS) + OPTION_GAP * (len(MOUSE_SETTING_OPTIONS) - 1) == CARD_INNER_WIDTH


# The profile panel's height (DeviceProfile.xml: the combo row and the tabs);
# the page gives the panel its slot with it.
PROFILE_PANEL_HEIGHT = 64


def mouse_function_card():
    key_pages = el("TabLayout",
                   panel_page("device_light_page", "LightSetControlUI"),
                   panel_page("device_key_page", "KeySetControlUI"),
                   placeholder_page("device_system_key_page", "page_key_options_title", "page_key_options_text"),
                   a=[("name", "device_key_function_switch")])
    card = el("VerticalLayout",
              Comment("The profile panel (DeviceProfile.xml, 64 high): the profile combo, its menu\n"
                      "and the tabs that choose the function page (the device's SetFunctionPage 1-5:\n"
                      "lighting, keys, macros, settings, cursor)."),
              el("DeviceProfileUI", a=[("height", str(PROFILE_PANEL_HEIGHT))]),
              Comment("device_function_switch: 0 lighting and key pages (device_key_function_switch),\n"
                      "1 macros, 2 cursor, 3 settings (DPI stages, report rate, pointer and wheel)."),
              el("TabLayout",
                 key_pages,
                 panel_page("device_macro_page", "MacroSetControlUI"),
                 placeholder_page("device_pointer_page", "page_cursor_title", "page_cursor_text"),
                 settings_page(),
                 a=[("name", "device_function_switch")]),
              a=[("name", "device_function_area"), ("class", "card"), ("width", str(CARD_WIDTH)),
                 ("padding", "%d,0,0,0" % CARD_GAP), ("inset", "%d,10,%d,16" % (CARD_INSET, CARD_INSET)),
                 ("childpadding", "10")])
    return card.render(2)


def mouse_page():
    buttons = []
    for name, rect in mouse_lights():
        buttons.append(button(name, rect, "device_led_pill"))
    buttons.append(button("logo", MOUSE_LOGO, "device_led_logo"))
    for name, rect in mouse_strip_cells():
        buttons.append(button(name, rect, "device_led_cell", tooltip="Zone %s" % name.split("_")[-1]))
    for name, rect, tip in mouse_buttons():
        buttons.append(button(name, rect, "device_key", tooltip=tip))
    zones = caption("mouse_zone_caption", "page_mouse_zones", (0, MOUSE_STRIP_Y - 24, MOUSE_SIZE[0], MOUSE_STRIP_Y - 6),
                    section=True)
    # The hint under the picture, shown until a function page is chosen
    # (the device hides it then).
    hint = caption("device_tishi_info", "device_tishi_text",
                   (0, MOUSE_STRIP_Y + MOUSE_CELL + 8, MOUSE_SIZE[0], MOUSE_STRIP_Y + MOUSE_CELL + 28))
    return page("VantiroMouseDevice", "mouse_device_page", "mouse_device_key_light", MOUSE_SIZE,
                "device/mouse.png", buttons,
                "The mouse page: the top view with its 11 keys (key_0..key_10) and 15 light zones\n"
                "     (light_0..light_14, round the body), the logo, and the zones again as a strip\n"
                "     (light_0_0..light_0_14); the card with the profile panel and its tabs, the\n"
                "     lighting, key and macro panels and the settings page (DPI stages, report rate,\n"
                "     pointer and wheel).",
                zones + hint, card=mouse_function_card())


def keyboard_page():
    keys = {pos_: (legend, x, y, w, hgt) for pos_, legend, x, y, w, hgt in keyboard_keys()}
    lights, buttons = [], []
    for position in range(170):
        if position in keys:
            legend, x, y, w, hgt = keys[position]
            cap = keycap_rect(x, y, w, hgt)
            glow = (cap[0] - 1, cap[1] - 1, cap[2] + 1, cap[3] + 1)
            lights.append(button("light_%d" % position, glow, "device_led_key"))
            buttons.append(button("key_%d" % position, cap, "device_keycap", text=legend))
        else:
            # Positions without a key on this keyboard: kept so that every
            # position has its buttons, never shown.
            lights.append(button("light_%d" % position, (0, 0, 1, 1), "device_led_key", visible=False))
            buttons.append(button("key_%d" % position, (0, 0, 1, 1), "device_keycap", visible=False))
    hint = caption("keyboard_hint", "page_keyboard_hint", (0, KB_BODY[3] + 12, KB_SIZE[0], KB_BODY[3] + 32))
    return page("VantiroKeyboardDevice", "keyboard_device_page", "keyboard_device_key_light", KB_SIZE,
                "device/keyboard.png", lights + buttons,
                "The keyboard page: 170 key positions, each with a key button (key_n) over its LED\n"
                "     (light_n); positions without a key on this keyboard are hidden.", hint)


def pad_page():
    buttons = [button(name, rect, "device_led_pill") for name, rect in pad_lights()]
    hint = caption("mousepad_hint", "page_mousepad_hint", (0, PAD_BODY[3] + 12, PAD_SIZE[0], PAD_BODY[3] + 32))
    return page("VantiroMousePadDevice", "mousepad_device_page", "mousepad_device_key_light", PAD_SIZE,
                "device/mousepad.png", buttons,
                "The mouse pad page: the logo of the cable hub (light_0) and 14 zones round the\n"
                "     edge (light_1..light_14).", hint)


def headset_page():
    buttons = [button(name, rect, "device_led_dot" if name != "light_12" else "device_led_pill")
               for name, rect in headset_lights()]
    hint = caption("hs6533_hint", "page_headset_hint", (0, HS_SIZE[1] - 20, HS_SIZE[0], HS_SIZE[1]))
    return page("VantiroHS6533Device", "hs6533_device_page", "hs6533_device_key_light", HS_SIZE,
                "device/headset.png", buttons,
                "The headset page: six LEDs round each ear cup (light_0..light_5 left,\n"
                "     light_6..light_11 right) and the headband logo (light_12).", hint)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    skin = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "skin")
    out = os.path.join(skin, "XML", "DeviceXml")
    os.makedirs(out, exist_ok=True)
    for name, text in (("mousedevice.xml", mouse_page()), ("keyboarddevice.xml", keyboard_page()),
                       ("mousepaddevice.xml", pad_page()), ("hs6533device.xml", headset_page())):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
