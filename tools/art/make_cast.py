#!/usr/bin/env python3
"""Writes the cast's pictures into assets/art: for every character its look on the field
(char_NAME.svg, 100 view-box units, one world unit), its shop picture (char_NAME_shop.svg: the
character on a little shadow, outlines a touch heavier so it reads in a small cell) and its big
picture (char_NAME_big.svg: the character posed, arms up, on a ground shadow with a few sparkles).

Each character is put together from a body (its silhouette), a face (eyes, brows, mouth) and
what it wears on or around the body; colours are one saturated fill with a darker shade under it,
the thick dark outline of the game's art and white eyes. SDL2_image draws a small part of SVG:
only paths and basic shapes with flat fills and strokes, and groups with transforms, are used.

The field look of Lunex is kept as drawn by hand (the screenshot checks use it); the script
writes its shop and big pictures only. Python 3, standard library only:

    python3 tools/art/make_cast.py
"""
import math
import os

INK = "#1B1B2F"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "art")


def st(w):
    return f'stroke="{INK}" stroke-width="{w}" stroke-linejoin="round" stroke-linecap="round"'


# ---- bodies: (shade layer, light layer, outline), each drawing the same silhouette --------------

def circle_body(cx, cy, r):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{{shade}}"/>',
            f'<circle cx="{cx - 3}" cy="{cy - 3}" r="{r - 4}" fill="{{fill}}"/>',
            f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" {st(6)}/>')


def ellipse_body(cx, cy, rx, ry):
    return (f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{{shade}}"/>',
            f'<ellipse cx="{cx - 3}" cy="{cy - 3}" rx="{rx - 4}" ry="{ry - 4}" fill="{{fill}}"/>',
            f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="none" {st(6)}/>')


def path_body(d, inner):
    return (f'<path d="{d}" fill="{{shade}}"/>', f'<path d="{inner}" fill="{{fill}}"/>',
            f'<path d="{d}" fill="none" {st(6)}/>')


BODIES = {
    "round": circle_body(50, 56, 35),
    "wide": ellipse_body(50, 60, 38, 31),
    "tall": ellipse_body(50, 54, 28, 37),
    "square": path_body("M 30 22 H 70 Q 84 22 84 36 V 74 Q 84 88 70 88 H 30 Q 16 88 16 74 V 36 Q 16 22 30 22 Z",
                        "M 30 24 H 66 Q 78 24 78 36 V 70 Q 78 82 66 82 H 30 Q 20 82 20 72 V 36 Q 20 24 30 24 Z"),
    "flame": path_body("M 50 8 Q 60 22 70 24 Q 66 32 74 38 Q 86 52 84 64 Q 82 90 50 90 Q 18 90 16 64 Q 14 48 28 36 "
                       "Q 30 46 38 44 Q 34 26 50 8 Z",
                       "M 50 14 Q 58 26 66 28 Q 63 35 70 41 Q 80 53 78 64 Q 76 84 50 84 Q 22 84 21 63 Q 20 51 29 42 "
                       "Q 32 50 40 47 Q 37 30 50 14 Z"),
    "ghost": path_body("M 16 56 Q 16 20 50 20 Q 84 20 84 56 V 86 Q 78 94 72 86 Q 66 78 61 86 Q 55 94 50 86 "
                       "Q 45 78 39 86 Q 33 94 28 86 Q 22 78 16 86 Z",
                       "M 20 56 Q 20 24 48 24 Q 78 24 78 54 V 80 Q 72 84 64 80 Q 56 76 50 80 Q 42 84 34 80 "
                       "Q 26 76 20 80 Z"),
    "cloud": (  # the union of puffs: outlines first, then the fills over them
        "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{{shade}}" {st(12)}/>' for x, y, r in
                [(28, 62, 18), (44, 44, 20), (62, 46, 18), (74, 64, 16), (50, 70, 22)]),
        "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{{fill}}"/>' for x, y, r in
                [(28, 60, 15), (44, 42, 17), (61, 44, 15), (72, 62, 13), (48, 66, 19)]),
        ""),
    "stem": path_body("M 30 46 H 70 Q 78 46 78 58 V 78 Q 78 90 64 90 H 36 Q 22 90 22 78 V 58 Q 22 46 30 46 Z",
                      "M 30 48 H 68 Q 74 48 74 58 V 76 Q 74 86 62 86 H 36 Q 26 86 26 76 V 58 Q 26 48 30 48 Z"),
}

# ---- faces ---------------------------------------------------------------------------------------

def eye_big(x, y):
    return (f'<ellipse cx="{x}" cy="{y}" rx="8.5" ry="10.5" fill="#FFFFFF" {st(4)}/>'
            f'<circle cx="{x}" cy="{y + 2.5}" r="5" fill="{INK}"/><circle cx="{x - 1.8}" cy="{y + 0.5}" r="1.8" fill="#FFFFFF"/>')


def eyes(kind, y, gap=12, fill="#FFFFFF"):
    l, r = 50 - gap, 50 + gap
    if kind == "big":
        return eye_big(l, y) + eye_big(r, y)
    if kind == "dot":
        return "".join(f'<circle cx="{x}" cy="{y}" r="4.5" fill="{INK}"/><circle cx="{x - 1.3}" cy="{y - 1.3}" r="1.4" fill="#FFFFFF"/>'
                       for x in (l, r))
    if kind == "happy":
        return "".join(f'<path d="M {x - 7} {y + 2} Q {x} {y - 8} {x + 7} {y + 2}" fill="none" {st(4.5)}/>' for x in (l, r))
    if kind == "sleepy":
        return "".join(f'<ellipse cx="{x}" cy="{y}" rx="8" ry="7" fill="#FFFFFF" {st(4)}/>'
                       f'<circle cx="{x}" cy="{y + 2}" r="4" fill="{INK}"/>'
                       f'<path d="M {x - 9} {y - 1} Q {x} {y - 10} {x + 9} {y - 1} Z" fill="{{shade}}" {st(4)}/>' for x in (l, r))
    if kind == "angry":
        return "".join(f'<path d="M {x - 8} {y - 4} L {x + 8} {y - 4 + (4 if x < 50 else -4) * 0} Q {x + 8} {y + 9} {x} {y + 9} '
                       f'Q {x - 8} {y + 9} {x - 8} {y - 4} Z" fill="#FFFFFF" {st(4)}/>'
                       f'<circle cx="{x + (2 if x < 50 else -2)}" cy="{y + 3}" r="3.6" fill="{INK}"/>' for x in (l, r))
    if kind == "cyclops":
        return (f'<ellipse cx="50" cy="{y}" rx="15" ry="16" fill="#FFFFFF" {st(4.5)}/>'
                f'<circle cx="51" cy="{y + 3}" r="8" fill="{INK}"/><circle cx="48" cy="{y}" r="2.8" fill="#FFFFFF"/>')
    if kind == "visor":
        return (f'<rect x="24" y="{y - 8}" width="52" height="16" rx="8" fill="{INK}"/>'
                f'<rect x="{l - 6}" y="{y - 3}" width="12" height="6" rx="3" fill="#7DFFB2"/>'
                f'<rect x="{r - 6}" y="{y - 3}" width="12" height="6" rx="3" fill="#7DFFB2"/>')
    if kind == "monocle":
        return (eye_big(l, y) + f'<circle cx="{r}" cy="{y + 1}" r="5" fill="{INK}"/>'
                f'<circle cx="{r - 1.5}" cy="{y - 0.5}" r="1.6" fill="#FFFFFF"/>'
                f'<circle cx="{r}" cy="{y + 1}" r="10" fill="none" stroke="#FFC83D" stroke-width="3"/>'
                f'<path d="M {r + 8} {y + 7} Q {r + 12} {y + 20} {r + 6} {y + 30}" fill="none" stroke="#FFC83D" stroke-width="2"/>')
    if kind == "question":
        return ""
    raise ValueError(kind)


def brows(kind, y, gap=12):
    l, r = 50 - gap, 50 + gap
    if kind == "firm":
        return (f'<line x1="{l - 10}" y1="{y}" x2="{l + 6}" y2="{y + 5}" {st(5)}/>'
                f'<line x1="{r + 10}" y1="{y}" x2="{r - 6}" y2="{y + 5}" {st(5)}/>')
    if kind == "cross":
        return (f'<line x1="{l - 9}" y1="{y - 2}" x2="{l + 7}" y2="{y + 6}" {st(5.5)}/>'
                f'<line x1="{r + 9}" y1="{y - 2}" x2="{r - 7}" y2="{y + 6}" {st(5.5)}/>')
    if kind == "raised":
        return (f'<path d="M {l - 8} {y + 3} Q {l} {y - 4} {l + 7} {y + 2}" fill="none" {st(4)}/>'
                f'<path d="M {r - 7} {y + 2} Q {r} {y - 4} {r + 8} {y + 3}" fill="none" {st(4)}/>')
    return ""


def mouth(kind, y):
    if kind == "smile":
        return f'<path d="M 44 {y} Q 50 {y + 4} 56 {y}" fill="none" {st(4)}/>'
    if kind == "grin":
        return (f'<path d="M 38 {y - 2} Q 50 {y + 14} 62 {y - 2} Z" fill="{INK}" {st(4)}/>'
                f'<path d="M 41 {y} H 59 L 57 {y + 3} H 43 Z" fill="#FFFFFF"/>')
    if kind == "fang":
        return (f'<path d="M 42 {y} Q 50 {y + 6} 58 {y}" fill="none" {st(4)}/>'
                f'<polygon points="52,{y + 1} 55,{y + 8} 58,{y + 1}" fill="#FFFFFF" {st(2.5)}/>')
    if kind == "o":
        return f'<ellipse cx="50" cy="{y + 1}" rx="4.5" ry="5.5" fill="{INK}"/>'
    if kind == "cat":
        return f'<path d="M 42 {y} Q 46 {y + 5} 50 {y} Q 54 {y + 5} 58 {y}" fill="none" {st(3.5)}/>'
    if kind == "zigzag":
        return (f'<polyline points="27,{y + 6} 34,{y - 1} 41,{y + 6} 48,{y - 1} 55,{y + 6} 62,{y - 1} 69,{y + 6} 74,{y + 1}" '
                f'fill="none" stroke="#FFE0C2" stroke-width="6" stroke-linejoin="round" stroke-linecap="round"/>')
    if kind == "moustache":
        return (f'<path d="M 50 {y - 2} Q 42 {y - 6} 34 {y} Q 40 {y + 6} 50 {y + 1} Q 60 {y + 6} 66 {y} Q 58 {y - 6} 50 {y - 2} Z" '
                f'fill="#7A4B2A" {st(3)}/>')
    if kind == "grille":
        return (f'<rect x="38" y="{y - 3}" width="24" height="9" rx="3" fill="#FFFFFF" {st(3.5)}/>'
                f'<line x1="46" y1="{y - 2}" x2="46" y2="{y + 5}" {st(2.5)}/><line x1="54" y1="{y - 2}" x2="54" y2="{y + 5}" {st(2.5)}/>')
    if kind == "tongue":
        return (f'<path d="M 42 {y - 1} Q 50 {y + 12} 58 {y - 1} Z" fill="{INK}" {st(3.5)}/>'
                f'<ellipse cx="51" cy="{y + 5}" rx="4" ry="3" fill="#FF6F9A"/>')
    if kind == "beak":
        return (f'<path d="M 41 {y - 3} Q 50 {y - 8} 59 {y - 3} L 50 {y + 7} Z" fill="#FFB23D" {st(3.5)}/>')
    if kind == "question":
        return (f'<path d="M 37 45 C 37 30 63 29 63 44 C 63 55 50 56 50 67" fill="none" stroke="#6A6A8E" stroke-width="12" '
                f'stroke-linecap="round" stroke-linejoin="round"/><circle cx="50" cy="80" r="6.5" fill="#6A6A8E"/>'
                f'<path d="M 41 42 C 42 36 50 34 55 36" fill="none" stroke="#9A9AC0" stroke-width="3" stroke-linecap="round"/>')
    raise ValueError(kind)


def cheeks(y, spread=23):
    return "".join(f'<ellipse cx="{50 + s * spread}" cy="{y}" rx="5" ry="3" fill="#FF6F9A" fill-opacity="0.45"/>' for s in (-1, 1))


def feet(shade):
    return "".join(f'<ellipse cx="{x}" cy="90" rx="11" ry="6.5" fill="{shade}" {st(5)}/>' for x in (37, 63))


def glint(x=33, y=36):
    return f'<ellipse cx="{x}" cy="{y}" rx="8" ry="4.5" fill="#FFFFFF" fill-opacity="0.55" transform="rotate(-35 {x} {y})"/>'


# ---- what they wear: drawn behind the body (back) or over it (front) -----------------------------

def spikes_back(c):
    pts = [((45.5, 22.2), (33.1, 14.3), (29.8, 28.6)), ((66.8, 25.8), (59.8, 10), (46.9, 21.6)),
           ((80.2, 39.8), (83.1, 24), (67.2, 26.4)), ((83.9, 56.6), (93, 46.9), (80.7, 41.7))]
    out = "".join('<polygon points="' + " ".join(f"{x},{y}" for x, y in tri) + f'" fill="{c["shade2"]}" {st(5)}/>' for tri in pts)
    return out + f'<path d="M 80 70 Q 96 74 97 86 Q 88 84 76 82 Z" fill="{c["fill"]}" {st(5)}/>'


ACCESSORIES = {
    "moon": ("", f'<path d="M 50 23 Q 50 14 56 10" fill="none" {st(5)}/>'
                 f'<path d="M 69.7 15.5 A 10 10 0 1 1 59.7 3 A 8 8 0 0 0 69.7 15.5 Z" fill="#FFC83D" {st(4)}/>', True),
    "bolt": ("", f'<polygon points="60,3 37,21 50,22 42,34 70,13 57,13 68,3" fill="#FFF4B0" {st(5)}/>', False),
    "leaves": (f'<path d="M 50 23 Q 49 14 51 9" fill="none" {st(5)}/>'
               f'<path d="M 50 12 Q 38 -1 26 9 Q 38 20 50 12 Z" fill="#3FAE48" {st(4)}/>'
               f'<path d="M 51 11 Q 62 1 74 7 Q 64 20 51 11 Z" fill="#3FAE48" {st(4)}/>', "", False),
    "ears": ("".join(f'<ellipse cx="{x}" cy="24" rx="9" ry="20" fill="{{fill}}" {st(6)} transform="rotate({a} {x} 24)"/>'
                     f'<ellipse cx="{x}" cy="25" rx="4" ry="13" fill="#FFC9DF" transform="rotate({a} {x} 25)"/>'
                     for x, a in ((33, -14), (67, 14))), "", False),
    "spikes": ("@spikes", "", False),
    "star": ("", '<polygon points="50,3.5 53.4,11.3 61.9,12.1 55.5,17.8 57.3,26.1 50,21.8 42.7,26.1 44.5,17.8 38.1,12.1 46.6,11.3" '
                 f'fill="#FFF1A6" {st(5)}/>'
                 '<polygon points="83,30 79.4,31.4 78,35 76.6,31.4 73,30 76.6,28.6 78,25 79.4,28.6" fill="#FFFFFF"/>', False),
    "fox": ("".join(f'<polygon points="{a}" fill="{{fill}}" {st(6)}/><polygon points="{b}" fill="{INK}"/>' for a, b in
                    (("20,42 22,5 47,26", "25,32 26,14 38,25"), ("80,42 78,5 53,26", "75,32 74,14 62,25"))), "", False),
    "crown": ("", f'<path d="M 30 26 L 28 8 L 40 17 L 50 4 L 60 17 L 72 8 L 70 26 Z" fill="#FFC83D" {st(4.5)}/>'
                  '<circle cx="50" cy="17" r="3.5" fill="#FF4FA3"/><circle cx="36" cy="21" r="2.5" fill="#3DF5FF"/>'
                  '<circle cx="64" cy="21" r="2.5" fill="#3DF5FF"/>', False),
    "antenna": ("", f'<line x1="50" y1="22" x2="50" y2="9" {st(4.5)}/><circle cx="50" cy="7" r="5" fill="#FF6B5B" {st(4)}/>'
                    f'<rect x="9" y="46" width="8" height="16" rx="3" fill="#C9D6DE" {st(4)}/>'
                    f'<rect x="83" y="46" width="8" height="16" rx="3" fill="#C9D6DE" {st(4)}/>', False),
    "tuft": ("", f'<path d="M 44 22 Q 46 10 54 8 Q 50 14 56 20" fill="{{fill}}" {st(4)}/>', False),
    "drops": ("", f'<path d="M 30 88 Q 27 94 30 97 Q 33 94 30 88 Z" fill="#7CC8FF" {st(2.5)}/>'
                  f'<path d="M 56 92 Q 53 98 56 100 Q 59 98 56 92 Z" fill="#7CC8FF" {st(2.5)}/>', False),
    "tentacles": ("".join(f'<path d="M {x} 78 Q {x + d} 92 {x + 2 * d} 94" fill="none" stroke="{INK}" stroke-width="14" stroke-linecap="round"/>'
                          f'<path d="M {x} 78 Q {x + d} 92 {x + 2 * d} 94" fill="none" stroke="{{shade}}" stroke-width="7" stroke-linecap="round"/>'
                          for x, d in ((26, -5), (40, -2), (60, 2), (74, 5))), "", False),
    "cap": ("", f'<path d="M 10 50 Q 10 12 50 10 Q 90 12 90 50 Q 70 44 50 44 Q 30 44 10 50 Z" fill="#FF5252" {st(6)}/>'
                '<circle cx="32" cy="28" r="6" fill="#FFFFFF"/><circle cx="56" cy="21" r="5" fill="#FFFFFF"/>'
                '<circle cx="74" cy="36" r="4.5" fill="#FFFFFF"/><circle cx="47" cy="37" r="3.5" fill="#FFFFFF"/>', False),
    "belly": ("", '<ellipse cx="50" cy="64" rx="18" ry="22" fill="#F4F6FF"/>'
                  f'<path d="M 30 40 Q 50 48 70 40 L 72 47 Q 50 56 28 47 Z" fill="#FF6B5B" {st(3.5)}/>'
                  f'<path d="M 62 46 L 68 60 L 60 60 Z" fill="#FF6B5B" {st(3)}/>', False),
    "none": ("", "", False),
}

# name, body, fill, shade, eyes, brows, mouth, accessory, feet, eyeY, mouthY, cheeksY
CAST = [
    ("Lunex", "round", "#3DF5FF", "#30BFC7", "big", "firm", "smile", "moon", True, 54, 72, 68),
    ("Bolt", "round", "#FFC73D", "#C79B30", "angry", "cross", "grin", "bolt", True, 52, 70, None),
    ("Pip", "tall", "#8CF259", "#6DBD45", "dot", "raised", "o", "leaves", True, 50, 66, 60),
    ("Mochi", "wide", "#FF8CBF", "#C76D95", "happy", "", "cat", "ears", True, 58, 70, 68),
    ("Rex", "round", "#59D973", "#45A95A", "big", "cross", "fang", "spikes", True, 54, 72, None),
    ("Nova", "round", "#BF8CFF", "#956DC7", "sleepy", "", "smile", "star", True, 54, 71, 66),
    ("Zig", "round", "#FF6B33", "#C75328", "angry", "firm", "zigzag", "fox", True, 52, 72, None),
    ("Royal", "wide", "#FFE680", "#C7B364", "monocle", "raised", "moustache", "crown", True, 56, 72, None),
    ("Blub", "ghost", "#6FD0FF", "#4A9CC9", "cyclops", "", "o", "tuft", False, 48, 68, 66),
    ("Cubo", "square", "#A8E6DA", "#76AFA5", "visor", "", "grille", "antenna", True, 48, 68, None),
    ("Flare", "flame", "#FF9A3D", "#C7682B", "angry", "cross", "grin", "none", False, 58, 72, None),
    ("Puff", "cloud", "#F1ECFF", "#B9AEDB", "sleepy", "", "smile", "drops", False, 56, 70, 66),
    ("Tako", "round", "#8C98FF", "#6470C9", "big", "raised", "tongue", "tentacles", False, 50, 68, 64),
    ("Shroom", "stem", "#FFEBCB", "#CDB38E", "dot", "", "smile", "cap", True, 62, 74, 72),
    ("Pingo", "tall", "#46578C", "#303D66", "big", "", "beak", "belly", True, 44, 54, None),
    ("Random", "round", "#E9E9F2", "#B6B6BD", "question", "", "question", "none", True, 54, 72, None),
]


def character(row, heavier=False):
    name, body, fill, shade, eye, brow, mth, acc, has_feet, ey, my, cy = row
    colours = {"fill": fill, "shade": shade, "shade2": shade}
    back, front, _ = ACCESSORIES[acc]
    if back == "@spikes":
        back = spikes_back({"fill": fill, "shade2": shade})
    shade_l, light_l, outline = BODIES[body]
    parts = []
    if has_feet:
        parts.append(feet(shade))
    parts.append(back)
    parts += [shade_l, light_l, outline]
    if acc == "belly":
        parts.append(front)
        front = ""
    parts.append(glint(33 if body != "tall" else 36, 36 if body != "ghost" else 38))
    gap = 10 if body == "tall" else (14 if acc == "tentacles" else 12)
    parts.append(eyes(eye, ey, gap))
    parts.append(brows(brow, ey - 17, gap))
    parts.append(mouth(mth, my))
    if cy:
        parts.append(cheeks(cy, 21 if body == "tall" else 23))
    parts.append(front)
    svg = "".join(parts).replace("{fill}", fill).replace("{shade}", shade)
    if heavier:
        svg = svg.replace('stroke-width="6"', 'stroke-width="7"').replace('stroke-width="5"', 'stroke-width="6"')
    return svg


def arms(row):
    fill, shade = row[2], row[3]
    return "".join(f'<path d="{d}" fill="none" stroke="{INK}" stroke-width="15" stroke-linecap="round"/>'
                   f'<path d="{d}" fill="none" stroke="{shade}" stroke-width="8" stroke-linecap="round"/>'
                   for d in ("M 22 62 Q 8 52 6 36", "M 78 62 Q 92 52 94 36"))


def sparkle(x, y, r, colour):
    pts = []
    for k in range(8):
        a = math.pi / 4 * k
        rr = r if k % 2 == 0 else r * 0.35
        pts.append(f"{x + rr * math.sin(a):.1f},{y - rr * math.cos(a):.1f}")
    return f'<polygon points="{" ".join(pts)}" fill="{colour}"/>'


def write(name, size, body, comment):
    path = os.path.join(OUT, name + ".svg")
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">\n')
        f.write(f"<!-- TumboLunex: {name} ({comment}; written by tools/art/make_cast.py) -->\n")
        f.write(body + "\n</svg>\n")


def main():
    for row in CAST:
        name = row[0]
        if name not in ("Lunex", "Random"):
            write(f"char_{name}", 100, character(row), "the look on the field")
        shadow = '<ellipse cx="50" cy="95" rx="30" ry="4.5" fill="#000000" fill-opacity="0.25"/>'
        write(f"char_{name}_shop", 100, shadow + f'<g transform="translate(4 2) scale(0.92)">{character(row, True)}</g>',
              "shop picture")
        big = ('<ellipse cx="100" cy="186" rx="62" ry="9" fill="#000000" fill-opacity="0.28"/>'
               + sparkle(26, 40, 12, "#FFFFFF") + sparkle(176, 58, 9, row[2]) + sparkle(168, 150, 7, "#FFFFFF")
               + f'<g transform="translate(20 22) scale(1.6)">{arms(row) if row[0] != "Random" else ""}{character(row)}</g>')
        write(f"char_{name}_big", 200, big, "big picture")


if __name__ == "__main__":
    main()
