#!/usr/bin/env python3
"""Renders the skin's bitmaps (res/gui/*.bmp and res/gui/zh-CN/*.bmp).

The glyphs are the SVG files in icons/ (24 x 24, drawn with currentColor);
this script places them on the button plates of each look, writes one SVG per
image, renders it with rsvg-convert, takes the pixels through ImageMagick's
convert and stores them as a BMP (8-bit palette when that loses nothing, else
24-bit), the format the skin loader reads. Run it through
res/gui/generate.sh; commit the sources and the BMPs it writes.

Looks of every button: 0 normal, 1 pressed (also checked), 2 hover, 3 disabled.
Colours are chosen so each image sits on a flat background of the skin
(gui.desc paints the same colours as colour blocks).
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)  # res/gui

# Palette.
WINDOW = "#141518"        # window and title bar
PANEL = "#262626"         # side panel and control bar (also the device list's colour)
TRACK = "#202226"         # the mode switch's track
GLYPH = "#c3c6cc"
GLYPH_TITLE = "#a4a8b0"
GLYPH_HOVER = "#ffffff"
GLYPH_OFF = "#55585e"
PLATE_HOVER = "#34363b"
PLATE_HOVER_TITLE = "#2a2c31"
PLATE_PRESSED_TITLE = "#33363c"
ACCENT = "#ff7f27"
ACCENT_GLYPH = "#ff8f45"
ACCENT_PLATE = "#4a3322"   # the accent at about a fifth over the panel
CLOSE_HOVER = "#e5484d"
CLOSE_PRESSED = "#c2393e"
LABEL = "#80848c"

LATIN = "DejaVu Sans"
CHINESE = "WenQuanYi Zen Hei"


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">%s</svg>' % (w, h, w, h, body))


def rect(w, h, fill, x=0, y=0, rx=0):
    return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' % (x, y, w, h, rx, fill)


_glyphs = {}


def glyph(name, colour, cx, cy, size=20, stroke=1.75):
    """The icon `name` centred at (cx, cy), `size` pixels wide."""
    if name not in _glyphs:
        with open(os.path.join(HERE, "icons", name + ".svg"), encoding="utf-8") as f:
            text = f.read()
        _glyphs[name] = re.search(r"<svg[^>]*>(.*)</svg>", text, re.S).group(1)
    s = size / 24.0
    return ('<g transform="translate(%g %g) scale(%g)" fill="none" stroke="%s" color="%s" '
            'stroke-width="%g" stroke-linecap="round" stroke-linejoin="round">%s</g>'
            % (cx - 12 * s, cy - 12 * s, s, colour, colour, stroke / s, _glyphs[name]))


def text(x, y, s, colour, size, family=LATIN, weight="normal", anchor="middle", spacing=0):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return ('<text x="%g" y="%g" fill="%s" font-family="%s" font-size="%g" font-weight="%s" '
            'text-anchor="%s" letter-spacing="%g">%s</text>'
            % (x, y, colour, family, size, weight, anchor, spacing, s))


jobs = []  # (relative output path, width, height, svg text)


def image(path, w, h, body):
    jobs.append((path, w, h, svg(w, h, body)))


# Control-bar and side-panel buttons: a glyph on the panel, a rounded plate
# for hover and press. `checked_icon` replaces the glyph in the pressed look.
def panel_button(name, icon, size=36, checked_icon=None, glyph_size=20):
    c = size / 2.0
    r = 8 if size >= 32 else 6
    plate = lambda fill: rect(size - 4, size - 4, fill, 2, 2, r)
    looks = [
        rect(size, size, PANEL) + glyph(icon, GLYPH, c, c, glyph_size),
        rect(size, size, PANEL) + plate(ACCENT_PLATE) + glyph(checked_icon or icon, ACCENT_GLYPH, c, c, glyph_size),
        rect(size, size, PANEL) + plate(PLATE_HOVER) + glyph(icon, GLYPH_HOVER, c, c, glyph_size),
        rect(size, size, PANEL) + glyph(icon, GLYPH_OFF, c, c, glyph_size),
    ]
    for look, body in enumerate(looks):
        image("%s_%d.bmp" % (name, look), size, size, body)


# Title-bar icon buttons (32 x 32 on the window colour).
def title_button(name, icon):
    plate = lambda fill: rect(28, 28, fill, 2, 2, 6)
    looks = [
        rect(32, 32, WINDOW) + glyph(icon, GLYPH_TITLE, 16, 16, 18),
        rect(32, 32, WINDOW) + plate(PLATE_PRESSED_TITLE) + glyph(icon, GLYPH_HOVER, 16, 16, 18),
        rect(32, 32, WINDOW) + plate(PLATE_HOVER_TITLE) + glyph(icon, GLYPH_HOVER, 16, 16, 18),
        rect(32, 32, WINDOW) + glyph(icon, GLYPH_OFF, 16, 16, 18),
    ]
    for look, body in enumerate(looks):
        image("%s_%d.bmp" % (name, look), 32, 32, body)


# Minimise, maximise and close: 46 x 32, the whole button lights up on hover.
def window_button(name, shape, hover, pressed):
    glyphs = {
        "min": lambda c: '<path d="M18 16.5h10" stroke="%s" stroke-width="1"/>' % c,
        "max": lambda c: '<rect x="18.5" y="11.5" width="9" height="9" rx="1" fill="none" stroke="%s" stroke-width="1"/>' % c,
        "close": lambda c: '<path d="M18.5 11.5l9 9M27.5 11.5l-9 9" stroke="%s" stroke-width="1.1" stroke-linecap="round"/>' % c,
    }[shape]
    looks = [
        rect(46, 32, WINDOW) + glyphs(GLYPH_TITLE),
        rect(46, 32, pressed) + glyphs(GLYPH_HOVER),
        rect(46, 32, hover) + glyphs(GLYPH_HOVER),
        rect(46, 32, WINDOW) + glyphs(GLYPH_OFF),
    ]
    for look, body in enumerate(looks):
        image("%s_%d.bmp" % (name, look), 46, 32, body)


# The mode switch: three segments of one rounded track; the checked one
# carries an accent pill. Texts in English beside gui.desc, Chinese in zh-CN/.
MODE_W, MODE_H = 88, 26


def mode_segment(name, position, labels):
    # position: 0 left, 1 middle, 2 right; the track's rounded ends belong to the outer segments.
    w, h, r = MODE_W, MODE_H, 7
    x0 = -r if position > 0 else 0
    x1 = w + r if position < 2 else w
    track = rect(x1 - x0, h, TRACK, x0, 0, r)
    pill = rect(w - 4, h - 4, ACCENT, 2, 2, 5)
    hover_pill = rect(w - 4, h - 4, "#2c2f34", 2, 2, 5)
    for folder, label, family in labels:
        base = (folder + "/" if folder else "") + name
        ty = h / 2 + 4.5
        looks = [
            rect(w, h, WINDOW) + track + text(w / 2, ty, label, GLYPH_TITLE, 12.5, family),
            rect(w, h, WINDOW) + track + pill + text(w / 2, ty, label, "#141414", 12.5, family, "bold"),
            rect(w, h, WINDOW) + track + hover_pill + text(w / 2, ty, label, GLYPH_HOVER, 12.5, family),
            rect(w, h, WINDOW) + track + text(w / 2, ty, label, GLYPH_OFF, 12.5, family),
        ]
        for look, body in enumerate(looks):
            image("%s_%d.bmp" % (base, look), w, h, body)


# Playback speed buttons: the factor as text.
def speed_button(name, label):
    t = lambda c, weight="bold": text(18, 23, label, c, 13, LATIN, weight)
    plate = lambda fill: rect(32, 32, fill, 2, 2, 8)
    looks = [
        rect(36, 36, PANEL) + t(GLYPH),
        rect(36, 36, PANEL) + plate(ACCENT_PLATE) + t(ACCENT_GLYPH),
        rect(36, 36, PANEL) + plate(PLATE_HOVER) + t(GLYPH_HOVER),
        rect(36, 36, PANEL) + t(GLYPH_OFF),
    ]
    for look, body in enumerate(looks):
        image("%s_%d.bmp" % (name, look), 36, 36, body)


# The pan-tilt pad: a disc with four chevrons. ptz_pad_* are the looks of the
# track button; ptz_dir_* (left, right, up, down) the pressed pictures that
# the main window shows while a direction is held.
PAD = 88
DIRECTIONS = {"left": 180, "right": 0, "up": 270, "down": 90}  # degrees, y down


def pad(base_fill, ring, chevrons, lit=None):
    c = PAD / 2.0
    body = rect(PAD, PAD, PANEL)
    body += '<circle cx="%g" cy="%g" r="41.5" fill="%s" stroke="%s" stroke-width="1"/>' % (c, c, base_fill, ring)
    if lit is not None:
        a0, a1 = math.radians(DIRECTIONS[lit] - 45), math.radians(DIRECTIONS[lit] + 45)
        ro, ri = 41, 15
        p = lambda r, a: "%g %g" % (c + r * math.cos(a), c + r * math.sin(a))
        body += ('<path d="M%s A%g %g 0 0 1 %s L%s A%g %g 0 0 0 %s Z" fill="%s" fill-opacity="0.28"/>'
                 % (p(ro, a0), ro, ro, p(ro, a1), p(ri, a1), ri, ri, p(ri, a0), ACCENT))
    for name, deg in DIRECTIONS.items():
        colour = ACCENT_GLYPH if name == lit else chevrons
        a = math.radians(deg)
        tip = (c + 31 * math.cos(a), c + 31 * math.sin(a))
        side = lambda s: (c + 25 * math.cos(a) + s * 6 * math.cos(a + math.pi / 2),
                          c + 25 * math.sin(a) + s * 6 * math.sin(a + math.pi / 2))
        (x1, y1), (x2, y2) = side(1), side(-1)
        body += ('<path d="M%g %g L%g %g L%g %g" fill="none" stroke="%s" stroke-width="2.4" '
                 'stroke-linecap="round" stroke-linejoin="round"/>' % (x1, y1, tip[0], tip[1], x2, y2, colour))
    body += '<circle cx="%g" cy="%g" r="13" fill="%s" stroke="%s" stroke-width="1"/>' % (c, c, PANEL, ring)
    body += '<circle cx="%g" cy="%g" r="3" fill="%s"/>' % (c, c, chevrons if lit is None else ACCENT_GLYPH)
    return body


def pads():
    looks = [
        pad("#2d2f34", "#3a3d43", GLYPH),
        pad("#34363b", ACCENT, GLYPH_HOVER),
        pad("#34363b", "#464a51", GLYPH_HOVER),
        pad("#2a2c30", "#33363b", GLYPH_OFF),
    ]
    for look, body in enumerate(looks):
        image("ptz_pad_%d.bmp" % look, PAD, PAD, body)
    for look, d in enumerate(["left", "right", "up", "down"]):
        image("ptz_dir_%d.bmp" % look, PAD, PAD, pad("#34363b", ACCENT, GLYPH_HOVER, lit=d))


def statics():
    # The mark in the title bar: a lens in an accent tile.
    image("logo.bmp", 22, 22, rect(22, 22, WINDOW) + rect(22, 22, ACCENT, 0, 0, 6)
          + '<circle cx="11" cy="11" r="5.6" fill="%s"/><circle cx="11" cy="11" r="2.2" fill="%s"/>'
          '<circle cx="13.2" cy="8.8" r="1" fill="#ffffff" fill-opacity="0.8"/>' % (WINDOW, ACCENT))
    image("avatar.bmp", 20, 20, rect(20, 20, WINDOW) + '<circle cx="10" cy="10" r="10" fill="#2c2f34"/>'
          + glyph("user", GLYPH_TITLE, 10, 10.5, 15, 1.6))
    # Rounded corners of the panels, drawn over the panels' colour blocks.
    for name, (cx, cy) in {"tl": (8, 8), "tr": (0, 8), "bl": (8, 0), "br": (0, 0)}.items():
        image("corner_%s.bmp" % name, 8, 8, rect(8, 8, WINDOW) + '<circle cx="%d" cy="%d" r="8" fill="%s"/>' % (cx, cy, PANEL))
    # The side panel's heading.
    image("label_devices.bmp", 120, 16, rect(120, 16, PANEL) + text(0, 12, "DEVICES", LABEL, 10.5, LATIN, "bold", "start", 1.2))
    image("zh-CN/label_devices.bmp", 120, 16, rect(120, 16, PANEL) + text(0, 13, "设备列表", LABEL, 12.5, CHINESE, "normal", "start", 1))


def build_jobs():
    # Title bar.
    title_button("title_config", "document")      # 1000
    title_button("title_media", "media_folder")   # 1011
    title_button("title_menu", "sliders")         # 1012
    title_button("title_signout", "signout")      # 1006
    window_button("win_min", "min", PLATE_HOVER_TITLE, PLATE_PRESSED_TITLE)      # 1005
    window_button("win_max", "max", PLATE_HOVER_TITLE, PLATE_PRESSED_TITLE)      # 1004
    window_button("win_close", "close", CLOSE_HOVER, CLOSE_PRESSED)              # 1003
    for name, position, en, zh in [("mode_live", 0, "Live", "实时"),
                                   ("mode_sd", 1, "SD Card", "SD卡"),
                                   ("mode_cloud", 2, "Cloud", "云端")]:
        mode_segment(name, position, [("", en, LATIN), ("zh-CN", zh, CHINESE)])
    # Side panel.
    panel_button("list_refresh", "refresh", size=28, glyph_size=18)   # 1001
    pads()                                                             # 1100, 1101
    # Control bar.
    panel_button("bar_split", "grid")                                  # 1002
    panel_button("bar_audio", "speaker", checked_icon="speaker_muted") # 1103
    panel_button("bar_snapshot", "camera")                             # 1104
    panel_button("bar_record", "record", checked_icon="record_on")     # 1105
    panel_button("bar_talk", "mic")                                    # 1112
    panel_button("bar_close", "close_video")                           # 1106
    panel_button("bar_pip", "pip")                                     # 1110
    panel_button("bar_swap", "swap")                                   # 1111
    panel_button("bar_eyes", "eyes")                                   # 1113
    panel_button("bar_date", "calendar")                               # 1010
    speed_button("bar_speed1", "1×")                                   # 1107
    speed_button("bar_speed2", "2×")                                   # 1108
    speed_button("bar_speed4", "4×")                                   # 1109
    statics()


def render(path, w, h, text_svg, tmp):
    out = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    src = os.path.join(tmp, "img.svg")
    png = os.path.join(tmp, "img.png")
    with open(src, "w", encoding="utf-8") as f:
        f.write(text_svg)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png, src], check=True)
    rgb = subprocess.run(["convert", png, "-alpha", "off", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    write_bmp(out, w, h, rgb)


def write_bmp(path, w, h, rgb):
    """A bottom-up BMP: 8 bits with a palette when the picture has at most 256
    colours (a third of the size, nothing lost), else 24 bits."""
    pixels = [rgb[i:i + 3] for i in range(0, len(rgb), 3)]
    colours = sorted(set(pixels))
    if len(colours) <= 256:
        index = {c: i for i, c in enumerate(colours)}
        stride = (w + 3) & ~3
        palette = b"".join(bytes((c[2], c[1], c[0], 0)) for c in colours)
        rows = [bytes(index[p] for p in pixels[y * w:(y + 1) * w]).ljust(stride, b"\0")
                for y in range(h)]
        bits = 8
    else:
        stride = (w * 3 + 3) & ~3
        palette = b""
        rows = [b"".join(bytes((p[2], p[1], p[0])) for p in pixels[y * w:(y + 1) * w]).ljust(stride, b"\0")
                for y in range(h)]
        bits = 24
    data = b"".join(reversed(rows))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835,
                       len(colours) if bits == 8 else 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


def main():
    build_jobs()
    with tempfile.TemporaryDirectory() as tmp:
        for path, w, h, text_svg in jobs:
            render(path, w, h, text_svg, tmp)
    print("wrote %d images under %s" % (len(jobs), OUT))


if __name__ == "__main__":
    sys.exit(main())
