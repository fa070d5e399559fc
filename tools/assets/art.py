"""Vector drawing helpers: SVG snippets rasterised with librsvg, emoji artwork, drawn stand-ins."""

import io
import math
import os
import re
import subprocess

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
EMOJI_DIR = os.path.join(HERE, "node_modules", "@twemoji", "svg")
FONT_FAMILY = "WenQuanYi Micro Hei"

# One palette for every drawn piece, so the pages look like one game.
INK = "#6b3f1d"  # outlines
CREAM = "#fff6e0"
ORANGE = "#ff9f1c"
YELLOW = "#ffd23f"
GREEN = "#7bd389"
DGREEN = "#3fa34d"
SKY = "#5bc0eb"
BLUE = "#3a86ff"
PINK = "#f78fb3"
RED = "#ef476f"
PURPLE = "#9b5de5"
BROWN = "#c68642"
GREY = "#b8b8b8"


def rasterise(svg, w, h):
    """Render an SVG document to an RGBA image of exactly w x h pixels."""
    out = subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-f", "png"],
                         input=svg.encode("utf-8"), stdout=subprocess.PIPE, check=True).stdout
    img = Image.open(io.BytesIO(out)).convert("RGBA")
    img.load()
    return img


def doc(w, h, body, view=None):
    vb = view or f"0 0 {w} {h}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}" height="{h}" viewBox="{vb}">{body}</svg>')


def render(w, h, body):
    return rasterise(doc(w, h, body), w, h)


_emoji_cache = {}


def emoji_inner(code):
    """The drawing inside an emoji SVG (36 x 36 units), for embedding in our own documents."""
    if code not in _emoji_cache:
        with open(os.path.join(EMOJI_DIR, code + ".svg"), encoding="utf-8") as f:
            text = f.read()
        m = re.search(r"<svg[^>]*>(.*)</svg>", text, re.S)
        _emoji_cache[code] = m.group(1)
    return _emoji_cache[code]


# ---------------------------------------------------------------- drawn stand-ins (36 x 36 units)

def _star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(pts)


def _face(cx, cy, s=1.0):
    return (f'<circle cx="{cx - 2.6 * s}" cy="{cy}" r="{1.3 * s}" fill="#292f33"/>'
            f'<circle cx="{cx + 2.6 * s}" cy="{cy}" r="{1.3 * s}" fill="#292f33"/>'
            f'<circle cx="{cx - 2.2 * s}" cy="{cy - 0.5 * s}" r="{0.45 * s}" fill="#fff"/>'
            f'<circle cx="{cx + 3.0 * s}" cy="{cy - 0.5 * s}" r="{0.45 * s}" fill="#fff"/>'
            f'<path d="M{cx - 2 * s},{cy + 2.2 * s} Q{cx},{cy + 4.2 * s} {cx + 2 * s},{cy + 2.2 * s}" '
            f'stroke="#292f33" stroke-width="{0.7 * s}" fill="none" stroke-linecap="round"/>')


def drawn(name):
    if name == "starfish":
        pts = _star_points(18, 19, 16, 7)
        dots = "".join(f'<circle cx="{18 + r * math.cos(math.radians(a)):.2f}" '
                       f'cy="{19 + r * math.sin(math.radians(a)):.2f}" r="0.9" fill="#ffd6a5"/>'
                       for a in range(-90, 270, 72) for r in (8.5, 12))
        return (f'<polygon points="{pts}" fill="#ff8c42" stroke="#ff8c42" stroke-width="3.2" '
                f'stroke-linejoin="round"/><polygon points="{_star_points(18, 19, 14, 6)}" '
                f'fill="#ffa45c"/>{dots}{_face(18, 18.5, 0.9)}')
    if name == "shell":
        ridges = "".join(
            f'<path d="M18,31 L{18 + 15 * math.cos(math.radians(a)):.2f},{30 + 15 * math.sin(math.radians(a)):.2f}" '
            f'stroke="#e07a5f" stroke-width="0.9" stroke-linecap="round"/>' for a in range(-160, -10, 18))
        edge = "M3.5,26 "
        for i, a in enumerate(range(-170, -5, 15)):
            x = 18 + 16 * math.cos(math.radians(a + 7.5))
            y = 30 + 16 * math.sin(math.radians(a + 7.5))
            x2 = 18 + 15 * math.cos(math.radians(a + 15))
            y2 = 30 + 15 * math.sin(math.radians(a + 15))
            edge += f"Q{x:.2f},{y:.2f} {x2:.2f},{y2:.2f} "
        edge += "L18,31 Z"
        return (f'<path d="{edge}" fill="#ffb38a" stroke="#e07a5f" stroke-width="0.8"/>{ridges}'
                f'<path d="M13,29 L23,29 L24,33 L12,33 Z" fill="#f4978e" stroke="#e07a5f" stroke-width="0.8"/>')
    if name == "seaweed":
        fronds = ""
        for x0, c, amp, top in ((12, "#3fa34d", 3, 5), (18, "#2d936c", 3.5, 2), (24, "#55c667", 2.5, 7)):
            d = f"M{x0},31 C{x0 - amp},{24} {x0 + amp},{18} {x0},{13} S{x0 - amp},{7} {x0 + 0.5},{top}"
            fronds += (f'<path d="{d}" stroke="{c}" stroke-width="3.2" fill="none" stroke-linecap="round"/>')
            for yy in (25, 18, 11):
                fronds += (f'<ellipse cx="{x0 + 2.4}" cy="{yy}" rx="2.2" ry="1" fill="{c}" '
                           f'transform="rotate(-30 {x0 + 2.4} {yy})"/>')
        return fronds + '<ellipse cx="18" cy="32" rx="11" ry="3" fill="#8d99ae"/>'
    if name == "seagull":
        return ('<path d="M17,18 C12,8 6,6 2,7 C6,10 9,14 12,20 Z" fill="#b0bec5" stroke="#78909c" stroke-width="0.6"/>'
                '<path d="M2,7 C4,8 5,9 6,10 L4.5,7.2 Z" fill="#263238"/>'
                '<path d="M19,18 C23,9 29,6 34,6 C30,10 27,14 24,20 Z" fill="#cfd8dc" stroke="#78909c" stroke-width="0.6"/>'
                '<path d="M34,6 C32,7 31,8 30,9 L32.5,6.3 Z" fill="#263238"/>'
                '<ellipse cx="17" cy="22" rx="9" ry="5" fill="#fff" stroke="#90a4ae" stroke-width="0.6"/>'
                '<path d="M8.5,21 L3,19 L4.5,23 Z" fill="#eceff1" stroke="#90a4ae" stroke-width="0.5"/>'
                '<circle cx="26" cy="18.5" r="4" fill="#fff" stroke="#90a4ae" stroke-width="0.6"/>'
                '<path d="M29.5,18 L34,19.2 L29.5,20.6 Z" fill="#ffc107"/><circle cx="32" cy="19.6" r="0.5" fill="#e53935"/>'
                '<circle cx="27.3" cy="17.6" r="0.9" fill="#263238"/>'
                '<path d="M15,26.5 L14,30 M19,26.5 L20,30" stroke="#ff9800" stroke-width="1" stroke-linecap="round"/>')
    if name == "seabird":
        return (f'<g transform="translate(3,16) scale(0.83)">{emoji_inner("1f30a")}</g>'
                f'<g transform="translate(8,0) scale(0.58)">{drawn("seagull")}</g>')
    if name == "swallow":
        return ('<path d="M6,22 L0.5,31 L8,25 L3,34 L12,24 Z" fill="#1d3557"/>'
                '<path d="M16,17 C11,7 6,3 1,2 C5,7 8,13 12,20 Z" fill="#274c77"/>'
                '<path d="M20,17 C24,8 29,4 35,3 C31,8 28,14 24,20 Z" fill="#1d3557"/>'
                '<path d="M7,23 C11,17 20,15 27,15 C31,15 33,17 32,19 C29,24 18,27 7,23 Z" fill="#1d3557"/>'
                '<path d="M12,23.5 C17,21 24,20 30,19.5 C28,23 19,25.5 12,23.5 Z" fill="#f1faee"/>'
                '<path d="M27,18.5 C29,18.5 31,19 31.5,19.6 C30,21 28,21 27,20.5 Z" fill="#e63946"/>'
                '<circle cx="29" cy="16.6" r="0.8" fill="#fff"/><circle cx="29.2" cy="16.6" r="0.45" fill="#000"/>'
                '<path d="M32,17.4 L35,18 L32,18.8 Z" fill="#333"/>')
    if name == "ostrich":
        return ('<path d="M13,22 L11.5,33 M18,22 L20,33" stroke="#e8a0a0" stroke-width="1.9" stroke-linecap="round"/>'
                '<path d="M11.5,33 L9,33.6 M20,33 L22.6,33.6" stroke="#d48787" stroke-width="1.6" stroke-linecap="round"/>'
                '<ellipse cx="5" cy="14" rx="4" ry="3" fill="#f5f5f5" transform="rotate(-25 5 14)"/>'
                '<ellipse cx="5.5" cy="18" rx="4" ry="2.6" fill="#eeeeee" transform="rotate(10 5.5 18)"/>'
                '<ellipse cx="15" cy="17" rx="10" ry="6.5" fill="#3d2b1f"/>'
                '<path d="M9,16 C12,13 17,13 20,15" stroke="#5c4433" stroke-width="1.2" fill="none"/>'
                '<path d="M21,14 C23,10 23,7 25,4" stroke="#e8a0a0" stroke-width="2.6" fill="none" stroke-linecap="round"/>'
                '<circle cx="25.8" cy="4.2" r="2.9" fill="#e8a0a0"/>'
                '<path d="M28,4 L32,5 L28,6.2 Z" fill="#f4a261"/>'
                '<circle cx="26.6" cy="3.4" r="0.9" fill="#222"/><circle cx="26.9" cy="3.1" r="0.3" fill="#fff"/>'
                '<path d="M24,1.6 L24.8,0.4 M25.8,1.3 L26.2,0 M27,1.8 L28,0.8" stroke="#8d6e63" stroke-width="0.5"/>')
    raise KeyError(name)


def source_inner(src):
    kind, name = src
    return emoji_inner(name) if kind == "emoji" else drawn(name)


def picture(src, size, rot=0.0, sx=1.0, sy=1.0, dx=0.0, dy=0.0, fill=0.88):
    """A word picture on a square canvas; the 36-unit art fills `fill` of it, transformed about the
    centre (rotation in degrees, scale, shift in canvas fractions)."""
    k = size * fill / 36.0
    c = size / 2.0
    body = (f'<g transform="translate({c + dx * size:.2f},{c + dy * size:.2f}) rotate({rot:.2f}) '
            f'scale({k * sx:.4f},{k * sy:.4f}) translate(-18,-18)">{source_inner(src)}</g>')
    return render(size, size, body)


# ---------------------------------------------------------------- UI shapes

def grad(id_, top, bottom, vertical=True):
    x2, y2 = ("0", "1") if vertical else ("1", "0")
    return (f'<linearGradient id="{id_}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


def lighten(hexcol, f):
    hexcol = hexcol.lstrip("#")
    r, g, b = (int(hexcol[i:i + 2], 16) for i in (0, 2, 4))
    if f >= 0:
        r, g, b = (int(v + (255 - v) * f) for v in (r, g, b))
    else:
        r, g, b = (int(v * (1 + f)) for v in (r, g, b))
    return f"#{r:02x}{g:02x}{b:02x}"


def panel(w, h, color=CREAM, r=None, stroke=INK, sw=None, gloss=True, gid="p"):
    """A rounded board with a thick friendly outline."""
    sw = sw or max(4, min(w, h) // 28)
    r = r if r is not None else min(w, h) // 5
    m = sw / 2 + 2
    g = grad(gid, lighten(color, 0.35), color)
    body = (f'<defs>{g}</defs><rect x="{m}" y="{m + sw * 0.6}" width="{w - 2 * m}" height="{h - 2 * m - sw * 0.6}" '
            f'rx="{r}" fill="{lighten(stroke, 0.0)}" opacity="0.35"/>'
            f'<rect x="{m}" y="{m}" width="{w - 2 * m}" height="{h - 2 * m - sw * 0.6}" rx="{r}" '
            f'fill="url(#{gid})" stroke="{stroke}" stroke-width="{sw}"/>')
    if gloss:
        body += (f'<rect x="{m + sw * 1.5}" y="{m + sw * 1.2}" width="{w - 2 * m - sw * 3}" '
                 f'height="{(h - 2 * m) * 0.28}" rx="{r * 0.7}" fill="#fff" opacity="0.28"/>')
    return body


# rsvg places text on its baseline whatever dominant-baseline says; a CJK glyph (and a Latin
# capital) has its middle this far above the baseline, in font sizes.
CENTRE_TO_BASELINE = 0.36


def text(x, y, s, size, color="#fff", stroke=INK, sw=None, anchor="middle", weight="bold"):
    """A label whose glyphs are centred vertically on y."""
    sw = sw if sw is not None else max(2, size // 9)
    esc = s.replace("&", "&amp;").replace("<", "&lt;")
    base = y + CENTRE_TO_BASELINE * size
    return (f'<text x="{x}" y="{base:.1f}" font-family="{FONT_FAMILY}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{color}" stroke="{stroke}" '
            f'stroke-width="{sw}" stroke-linejoin="round" paint-order="stroke">{esc}</text>')


def star_shape(cx, cy, r, fill=YELLOW, stroke=INK, sw=None):
    sw = sw or max(2, r / 7)
    return (f'<polygon points="{_star_points(cx, cy, r, r * 0.48)}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{sw}" stroke-linejoin="round"/>'
            f'<polygon points="{_star_points(cx - r * 0.08, cy - r * 0.1, r * 0.45, r * 0.22)}" fill="#fff" opacity="0.35"/>')


def star_slot(cx, cy, r, fill="#e3c77e", stroke="#b8904a"):
    """The empty place of a star not yet earned: a flat, sunken star."""
    return (f'<polygon points="{_star_points(cx, cy, r, r * 0.48)}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="3" stroke-linejoin="round"/>')


def coin_shape(cx, cy, r, squash=1.0):
    rx = max(1.0, r * squash)
    return (f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{r}" fill="#f4a300" stroke="{INK}" stroke-width="{max(2, r / 8)}"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="{rx * 0.72}" ry="{r * 0.72}" fill="#ffd23f"/>'
            + (text(cx, cy + r * 0.05, "¥", int(r * 0.9), "#f4a300", "#c77d00", 1) if squash > 0.5 else ""))


def circle_button(size, color, glyph_body):
    r = size / 2 - max(4, size // 16) / 2 - 4
    c = size / 2
    return (f'<defs>{grad("cb", lighten(color, 0.4), color)}</defs>'
            f'<circle cx="{c}" cy="{c + 3}" r="{r}" fill="{INK}" opacity="0.35"/>'
            f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#cb)" stroke="{INK}" stroke-width="{max(4, size // 16)}"/>'
            f'<ellipse cx="{c}" cy="{c - r * 0.45}" rx="{r * 0.6}" ry="{r * 0.28}" fill="#fff" opacity="0.3"/>'
            + glyph_body)


def bubble(size, hue="#bfe9ff"):
    c = size / 2
    r = size / 2 - 3
    return (f'<defs><radialGradient id="bb" cx="0.5" cy="0.5" r="0.5">'
            f'<stop offset="0.6" stop-color="#fff" stop-opacity="0.05"/>'
            f'<stop offset="0.93" stop-color="#fff" stop-opacity="0.55"/>'
            f'<stop offset="1" stop-color="#fff" stop-opacity="0.9"/></radialGradient></defs>'
            f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#bb)" stroke="#fff" stroke-width="{size / 60:.1f}"/>'
            f'<ellipse cx="{c - r * 0.42}" cy="{c - r * 0.45}" rx="{r * 0.22}" ry="{r * 0.12}" fill="#fff" '
            f'opacity="0.85" transform="rotate(-40 {c - r * 0.42} {c - r * 0.45})"/>'
            f'<circle cx="{c + r * 0.5}" cy="{c + r * 0.55}" r="{r * 0.05}" fill="#fff" opacity="0.8"/>')


def arrow(size, color, direction="left"):
    c = size / 2
    rot = {"left": 0, "right": 180, "up": 90, "down": -90}[direction]
    glyph = (f'<g transform="rotate({rot} {c} {c})"><path d="M{c * 0.55},{c} L{c * 1.1},{c * 0.55} '
             f'L{c * 1.1},{c * 0.8} L{c * 1.45},{c * 0.8} L{c * 1.45},{c * 1.2} L{c * 1.1},{c * 1.2} '
             f'L{c * 1.1},{c * 1.45} Z" fill="#fff" stroke="{INK}" stroke-width="{size / 28:.1f}" '
             f'stroke-linejoin="round"/></g>')
    return circle_button(size, color, glyph)


def house_glyph(size):
    c = size / 2
    return (f'<path d="M{c * 0.5},{c * 1.02} L{c},{c * 0.5} L{c * 1.5},{c * 1.02} L{c * 1.32},{c * 1.02} '
            f'L{c * 1.32},{c * 1.48} L{c * 0.68},{c * 1.48} L{c * 0.68},{c * 1.02} Z" fill="#fff" '
            f'stroke="{INK}" stroke-width="{size / 28:.1f}" stroke-linejoin="round"/>'
            f'<rect x="{c * 0.9}" y="{c * 1.15}" width="{c * 0.2}" height="{c * 0.33}" fill="{ORANGE}"/>')


# ---------------------------------------------------------------- characters

def tuppo(pose, frame):
    """Tuppo, the mascot: a round honey-coloured cub. Poses: stand, hang, throw, win, fail."""
    w, h = 200, 220
    arm_l, arm_r, mouth, dy, tilt, eyes = 200, -20, "smile", 0, 0, "open"
    if pose == "stand":
        arm_l, arm_r = 200, -20
    elif pose == "hang":
        arm_r = (-60, -100, -140)[frame - 1]
        arm_l = 210
    elif pose == "throw":
        arm_r, arm_l = ((60, 200), (-150, 210), (-10, 190))[frame - 1]
        mouth = "o" if frame == 2 else "smile"
    elif pose == "win":
        arm_l, arm_r = (-130, -50) if frame == 1 else (-150, -30)
        dy = -10 if frame == 1 else 0
        mouth, eyes = "grin", "happy"
    elif pose == "fail":
        arm_l, arm_r = 120, 60
        tilt = -8 if frame == 1 else 8
        mouth, eyes = "sad", "sad"
    cx, cy = 100, 130 + dy

    def arm(angle, side):
        sx = cx + 42 * side
        ex = sx + 46 * math.cos(math.radians(angle))
        ey = cy + 10 + 46 * math.sin(math.radians(angle))
        return (f'<line x1="{sx}" y1="{cy + 10}" x2="{ex:.1f}" y2="{ey:.1f}" stroke="{INK}" stroke-width="26" stroke-linecap="round"/>'
                f'<line x1="{sx}" y1="{cy + 10}" x2="{ex:.1f}" y2="{ey:.1f}" stroke="#f6b94a" stroke-width="18" stroke-linecap="round"/>')

    mouths = {
        "smile": f'<path d="M{cx - 14},{cy - 22} Q{cx},{cy - 8} {cx + 14},{cy - 22}" stroke="{INK}" stroke-width="5" fill="none" stroke-linecap="round"/>',
        "grin": f'<path d="M{cx - 18},{cy - 24} Q{cx},{cy} {cx + 18},{cy - 24} Z" fill="#e85d75" stroke="{INK}" stroke-width="4"/>',
        "o": f'<ellipse cx="{cx}" cy="{cy - 18}" rx="8" ry="10" fill="#e85d75" stroke="{INK}" stroke-width="4"/>',
        "sad": f'<path d="M{cx - 14},{cy - 12} Q{cx},{cy - 26} {cx + 14},{cy - 12}" stroke="{INK}" stroke-width="5" fill="none" stroke-linecap="round"/>',
    }
    if eyes == "happy":
        eye = "".join(f'<path d="M{cx + s * 22 - 9},{cy - 46} Q{cx + s * 22},{cy - 58} {cx + s * 22 + 9},{cy - 46}" '
                      f'stroke="{INK}" stroke-width="5" fill="none" stroke-linecap="round"/>' for s in (-1, 1))
    else:
        eye = "".join(f'<ellipse cx="{cx + s * 22}" cy="{cy - 46}" rx="8" ry="{10 if eyes == "open" else 7}" fill="{INK}"/>'
                      f'<circle cx="{cx + s * 22 + 3}" cy="{cy - 50}" r="3" fill="#fff"/>' for s in (-1, 1))
        if eyes == "sad":
            eye += "".join(f'<line x1="{cx + s * 14}" y1="{cy - 62}" x2="{cx + s * 30}" y2="{cy - 58}" stroke="{INK}" '
                           f'stroke-width="4" stroke-linecap="round"/>' for s in (-1, 1))
    head = (f'<circle cx="{cx - 40}" cy="{cy - 80}" r="17" fill="#f6b94a" stroke="{INK}" stroke-width="6"/>'
            f'<circle cx="{cx + 40}" cy="{cy - 80}" r="17" fill="#f6b94a" stroke="{INK}" stroke-width="6"/>'
            f'<circle cx="{cx - 40}" cy="{cy - 80}" r="8" fill="#f78fb3"/><circle cx="{cx + 40}" cy="{cy - 80}" r="8" fill="#f78fb3"/>'
            f'<ellipse cx="{cx}" cy="{cy - 40}" rx="58" ry="52" fill="#f6b94a" stroke="{INK}" stroke-width="6"/>'
            f'<ellipse cx="{cx}" cy="{cy - 22}" rx="26" ry="18" fill="#fff3d6"/>'
            f'<ellipse cx="{cx}" cy="{cy - 32}" rx="7" ry="5" fill="{INK}"/>'
            f'<circle cx="{cx - 38}" cy="{cy - 24}" r="8" fill="#f78fb3" opacity="0.6"/>'
            f'<circle cx="{cx + 38}" cy="{cy - 24}" r="8" fill="#f78fb3" opacity="0.6"/>' + eye + mouths[mouth])
    body = (f'<ellipse cx="{cx}" cy="{cy + 40}" rx="46" ry="40" fill="#f6b94a" stroke="{INK}" stroke-width="6"/>'
            f'<ellipse cx="{cx}" cy="{cy + 46}" rx="28" ry="24" fill="#fff3d6"/>'
            f'<rect x="{cx - 44}" y="{cy + 8}" width="88" height="16" rx="8" fill="{RED}" stroke="{INK}" stroke-width="4"/>')
    g = arm(arm_l, -1) + body + arm(arm_r, 1) + head
    return render(w, h, f'<g transform="rotate({tilt} {cx} {cy + 40})">{g}</g>')
