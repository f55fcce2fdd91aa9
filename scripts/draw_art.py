#!/usr/bin/env python3
"""Draws the sound board's pictures as SVG sources under assets/art/.

Run by hand when the look changes, then scripts/export_pictures.sh turns the
sources into the PNG files the scenes name. Everything shares one look: soft
pastel fills, a thick dark plum outline and round shapes. Sizes are the
display sizes in pixels of the 540 x 960 view, and the export keeps them:
one picture pixel for each pixel the view draws it on.
Usage: scripts/draw_art.py [ART_DIR]
"""
import math
import os
import sys

INK = "#3d2c5c"       # outlines and faces
PAPER = "#fffaf3"     # panels and light fills
STROKE = 6
FONT = "DejaVu Sans"


def svg(width, height, body, shown=None):
    """A drawing on a width x height canvas, displayed at shown x shown pixels when given (square drawings)."""
    w, h = (shown, shown) if shown else (width, height)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


def text(x, y, size, content, fill=INK, weight="bold", anchor="middle"):
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="{anchor}">{content}</text>')


# ---------------------------------------------------------------- characters

# The scenes draw the character 3.2 world units across, at 96 view pixels a unit (a camera 10 units tall).
CHARACTER_SHOWN = 307

SKINS = {
    # name: body colour, belly colour, ear style
    "bunny": ("#ffb8cf", "#ffe6ee", "bunny"),
    "robot": ("#8fdcc9", "#e2f7f1", "robot"),
    "cat": ("#ffc878", "#fff0d6", "cat"),
}

# One frame per pose: (eyes, mouth, arms, body squash x, squash y, shiver)
POSES = {
    "idle": ("open", "smile", "down", 1.0, 1.0, False),
    "blink": ("closed", "smile", "down", 1.0, 1.0, False),
    "wave_a": ("open", "open", "wave_up", 1.0, 1.0, False),
    "wave_b": ("happy", "open", "wave_side", 1.0, 1.0, False),
    "jump": ("happy", "open", "up", 1.0, 1.0, False),
    "dizzy": ("spiral", "o", "out", 1.0, 1.0, False),
    "squash": ("squeeze", "wavy", "out", 1.12, 0.9, False),
    "shiver": ("wide", "teeth", "hug", 1.0, 1.0, True),
}


def ears(style, body):
    if style == "bunny":
        return "".join(
            f'<g transform="rotate({a} {x} 118)"><ellipse cx="{x}" cy="62" rx="22" ry="58" fill="{body}" '
            f'stroke="{INK}" stroke-width="{STROKE}"/><ellipse cx="{x}" cy="66" rx="10" ry="40" fill="#ff8fb1"/></g>'
            for x, a in ((112, -10), (176, 10)))
    if style == "cat":
        return "".join(
            f'<path d="M{x0} 110 L{x1} 42 L{x2} 100 Z" fill="{body}" stroke="{INK}" stroke-width="{STROKE}" '
            f'stroke-linejoin="round"/><path d="M{x0 + (6 if x0 < 144 else -6)} 104 L{x1} 62 L{x2 + (-8 if x0 < 144 else 8)} 100 Z" '
            f'fill="#ff9f7a"/>' for x0, x1, x2 in ((86, 96, 132), (202, 192, 156)))
    # robot: an antenna with a light
    return (f'<line x1="144" y1="92" x2="144" y2="46" stroke="{INK}" stroke-width="{STROKE}" stroke-linecap="round"/>'
            f'<circle cx="144" cy="40" r="14" fill="#ffe066" stroke="{INK}" stroke-width="{STROKE}"/>')


def body_shape(style, body):
    if style == "robot":
        return (f'<rect x="66" y="88" width="156" height="170" rx="40" fill="{body}" stroke="{INK}" '
                f'stroke-width="{STROKE}"/>')
    return f'<ellipse cx="144" cy="176" rx="84" ry="88" fill="{body}" stroke="{INK}" stroke-width="{STROKE}"/>'


def eyes(kind):
    out = []
    for x in (116, 172):
        y = 160
        if kind == "open":
            out.append(f'<ellipse cx="{x}" cy="{y}" rx="11" ry="15" fill="{INK}"/>'
                       f'<circle cx="{x + 4}" cy="{y - 6}" r="4" fill="white"/>')
        elif kind == "wide":
            out.append(f'<circle cx="{x}" cy="{y}" r="16" fill="white" stroke="{INK}" stroke-width="4"/>'
                       f'<circle cx="{x}" cy="{y}" r="7" fill="{INK}"/>')
        elif kind == "closed":
            out.append(f'<path d="M{x - 13} {y} Q{x} {y + 10} {x + 13} {y}" fill="none" stroke="{INK}" '
                       f'stroke-width="5" stroke-linecap="round"/>')
        elif kind == "happy":
            out.append(f'<path d="M{x - 13} {y + 4} Q{x} {y - 14} {x + 13} {y + 4}" fill="none" stroke="{INK}" '
                       f'stroke-width="5" stroke-linecap="round"/>')
        elif kind == "squeeze":
            d = 1 if x < 144 else -1
            out.append(f'<path d="M{x - 12 * d} {y - 10} L{x + 10 * d} {y} L{x - 12 * d} {y + 10}" fill="none" '
                       f'stroke="{INK}" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>')
        elif kind == "spiral":
            pts = []
            for i in range(40):
                a = i * 0.45
                r = 1 + i * 0.38
                pts.append(f"{x + r * math.cos(a):.1f},{y + r * math.sin(a):.1f}")
            out.append(f'<polyline points="{" ".join(pts)}" fill="none" stroke="{INK}" stroke-width="3.5" '
                       f'stroke-linecap="round"/>')
    # cheeks
    out.append('<ellipse cx="100" cy="192" rx="12" ry="7" fill="#ff7fa3" opacity="0.55"/>'
               '<ellipse cx="188" cy="192" rx="12" ry="7" fill="#ff7fa3" opacity="0.55"/>')
    return "".join(out)


def mouth(kind):
    if kind == "smile":
        return (f'<path d="M126 196 Q144 212 162 196" fill="none" stroke="{INK}" stroke-width="5" '
                f'stroke-linecap="round"/>')
    if kind == "open":
        return (f'<path d="M124 192 Q144 228 164 192 Z" fill="#c2415f" stroke="{INK}" stroke-width="5" '
                f'stroke-linejoin="round"/>')
    if kind == "o":
        return f'<ellipse cx="144" cy="204" rx="10" ry="13" fill="#c2415f" stroke="{INK}" stroke-width="5"/>'
    if kind == "wavy":
        return (f'<path d="M122 202 q5.5 -8 11 0 t11 0 t11 0 t11 0" fill="none" stroke="{INK}" stroke-width="5" '
                f'stroke-linecap="round"/>')
    # teeth: a chattering grin
    return (f'<rect x="122" y="192" width="44" height="20" rx="6" fill="white" stroke="{INK}" stroke-width="4"/>'
            f'<line x1="136.7" y1="192" x2="136.7" y2="212" stroke="{INK}" stroke-width="3"/>'
            f'<line x1="151.3" y1="192" x2="151.3" y2="212" stroke="{INK}" stroke-width="3"/>')


def arms(kind, body):
    def arm(x1, y1, x2, y2):
        return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{INK}" stroke-width="22" '
                f'stroke-linecap="round"/><line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{body}" '
                f'stroke-width="11" stroke-linecap="round"/>')
    left = {"down": (70, 196, 52, 236), "up": (72, 170, 34, 112), "out": (68, 188, 24, 180),
            "wave_up": (70, 196, 52, 236), "wave_side": (70, 196, 52, 236), "hug": (76, 200, 120, 232)}[kind]
    right = {"down": (218, 196, 236, 236), "up": (216, 170, 254, 112), "out": (220, 188, 264, 180),
             "wave_up": (216, 168, 250, 100), "wave_side": (218, 172, 268, 136), "hug": (212, 200, 168, 232)}[kind]
    return arm(*left) + arm(*right)


def feet():
    return "".join(f'<ellipse cx="{x}" cy="262" rx="26" ry="13" fill="{INK}"/>' for x in (110, 178))


def character(skin, pose):
    body, belly, style = SKINS[skin]
    eyes_kind, mouth_kind, arms_kind, sx, sy, shiver = POSES[pose]
    belly_shape = (f'<ellipse cx="144" cy="212" rx="50" ry="40" fill="{belly}"/>' if style != "robot" else
                   f'<rect x="104" y="196" width="80" height="46" rx="14" fill="{belly}"/>'
                   f'<circle cx="124" cy="219" r="7" fill="#ff8f8f"/><circle cx="144" cy="219" r="7" fill="#ffe066"/>'
                   f'<circle cx="164" cy="219" r="7" fill="#7fb8ff"/>')
    figure = (feet() + ears(style, body) + arms(arms_kind, body) + body_shape(style, body) + belly_shape +
              eyes(eyes_kind) + mouth(mouth_kind))
    # Squash about the feet; shiver lines beside the body.
    group = f'<g transform="translate(144 268) scale({sx} {sy}) translate(-144 -268)">{figure}</g>'
    extra = ""
    if shiver:
        extra = "".join(f'<path d="M{x} {y} q6 8 0 16 q-6 8 0 16" fill="none" stroke="#7fb8ff" stroke-width="5" '
                        f'stroke-linecap="round"/>' for x, y in ((30, 120), (258, 120), (22, 170), (266, 170)))
    if pose in ("wave_a", "wave_b"):
        extra += (f'<path d="M262 80 q10 -6 14 4 M268 60 q12 -4 14 8" fill="none" stroke="{INK}" stroke-width="4" '
                  f'stroke-linecap="round"/>')
    if pose == "jump":
        extra += "".join(f'<path d="M{x} {y} l4 10 l10 4 l-10 4 l-4 10 l-4 -10 l-10 -4 l10 -4 Z" fill="#ffe066" '
                         f'stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>' for x, y in ((40, 40), (248, 30)))
    return svg(288, 288, group + extra, CHARACTER_SHOWN)


# ---------------------------------------------------------------- icons

# A button's drawing is made on its own canvas; where the scenes draw it larger, it is displayed (and exported) at
# that size, so that the export keeps one picture pixel for each view pixel.

BUTTON_COLOURS = ["#ff8fa8", "#7fc8ff", "#b69cff", "#7fe0a6", "#ffd166"]


def round_button(fill, glyph, size=96, shown=None):
    r = size / 2
    return svg(size, size,
               f'<circle cx="{r}" cy="{r + 3}" r="{r - 5}" fill="{INK}" opacity="0.25"/>'
               f'<circle cx="{r}" cy="{r}" r="{r - 6}" fill="{fill}" stroke="{INK}" stroke-width="{STROKE - 1}"/>'
               f'<g transform="translate({r} {r})">{glyph}</g>', shown)


W = 'stroke="white" stroke-width="7" stroke-linecap="round" stroke-linejoin="round" fill="none"'

SOUND_GLYPHS = [
    # 0 hello: a waving hand
    f'<path d="M-14 18 L-14 -8 M-5 16 L-5 -18 M4 16 L4 -16 M13 14 L13 -8 M-14 18 Q0 30 13 14 M-20 4 L-14 12" {W}/>',
    # 1 boing: a spring
    f'<path d="M-18 20 L18 20 M-14 12 Q0 4 14 12 Q0 20 -14 12 M-14 2 Q0 -6 14 2 Q0 10 -14 2 '
    f'M-14 -8 Q0 -16 14 -8 Q0 0 -14 -8 M-18 -20 L18 -20" {W}/>',
    # 2 wheee: a swirl
    f'<path d="M2 2 Q6 -4 0 -6 Q-8 -6 -8 2 Q-8 12 4 12 Q16 10 16 -2 Q14 -18 -2 -18 Q-22 -16 -22 4" {W}/>',
    # 3 squish: a squashed drop
    f'<path d="M-22 14 Q-22 -2 0 -18 Q22 -2 22 14 Q0 22 -22 14 Z" {W}/>',
    # 4 brrr: a snowflake
    f'<path d="M0 -22 L0 22 M-19 -11 L19 11 M-19 11 L19 -11 M-6 -18 L0 -12 L6 -18 M-6 18 L0 12 L6 18" {W}/>',
]

GEAR = ("".join(f'<rect x="-7" y="-30" width="14" height="16" rx="3" fill="white" transform="rotate({a})"/>'
                for a in range(0, 360, 45)) +
        f'<circle r="20" fill="white"/><circle r="8" fill="#9a8cc2"/>')
BACK = f'<path d="M8 -18 L-12 0 L8 18 M-10 0 L20 0" {W}/>'
BELL = (f'<path d="M-16 12 Q-16 -16 0 -18 Q16 -16 16 12 Z M-20 12 L20 12" {W}/>'
        f'<circle cx="0" cy="20" r="5" fill="white"/>')

MIC = (f'<rect x="-8" y="-22" width="16" height="28" rx="8" fill="white"/>'
       f'<path d="M-15 -2 Q-15 14 0 14 Q15 14 15 -2 M0 14 L0 22 M-8 22 L8 22" {W}/>')
MY_VOICE = (f'<circle cx="-8" cy="-8" r="9" fill="white"/><path d="M-24 20 Q-8 2 8 20" {W}/>'
            f'<path d="M12 -14 Q18 -6 12 2 M19 -20 Q29 -6 19 8" {W}/>')
SHARE = f'<path d="M0 6 L0 -20 M-10 -10 L0 -20 L10 -10 M-10 -2 L-18 -2 L-18 20 L18 20 L18 -2 L10 -2" {W}/>'
STOP = '<rect x="-13" y="-13" width="26" height="26" rx="5" fill="white"/>'

EFFECTS = [
    # (label, colour, glyph)
    ("Normal", "#ff8fa8", f'<path d="M-14 6 Q0 20 14 6" {W}/><circle cx="-10" cy="-8" r="5" fill="white"/>'
                          f'<circle cx="10" cy="-8" r="5" fill="white"/>'),
    ("Chipmunk", "#ffb36b", f'<path d="M-10 -4 L-10 16 L10 16 L10 -4 M-10 6 L10 6 M0 -4 L0 16" {W}/>'
                            f'<path d="M-20 -20 L-8 -10 M20 -20 L8 -10" {W}/>'),
    ("Helium", "#7fc8ff", f'<ellipse cx="0" cy="-6" rx="14" ry="17" {W}/><path d="M0 11 Q-6 18 0 24" {W}/>'),
    ("Deep", "#9a8cc2", f'<path d="M-18 -4 Q0 -22 18 -4 M-14 10 L14 10" {W}/>'),
    ("Giant", "#7fd6a0", f'<path d="M-16 20 L-16 -6 L16 -6 L16 20 M-8 -6 L-8 -18 L8 -18 L8 -6" {W}/>'),
]


def ring(size=96, shown=None):
    r = size / 2
    return svg(size, size, f'<circle cx="{r}" cy="{r}" r="{r - 5}" fill="none" stroke="#ffc233" stroke-width="8"/>'
                           f'<circle cx="{r}" cy="{r}" r="{r - 5}" fill="none" stroke="{INK}" stroke-width="2"/>', shown)


def pill(width=200, height=64, fill="white"):
    return svg(width, height, f'<rect x="3" y="3" width="{width - 6}" height="{height - 6}" rx="{(height - 6) / 2}" '
                              f'fill="{fill}" stroke="{INK}" stroke-width="{STROKE - 1}"/>')


def panel(width=500, height=720):
    return svg(width, height,
               f'<rect x="6" y="12" width="{width - 12}" height="{height - 18}" rx="36" fill="{INK}" opacity="0.25"/>'
               f'<rect x="6" y="6" width="{width - 12}" height="{height - 18}" rx="36" fill="{PAPER}" '
               f'stroke="{INK}" stroke-width="{STROKE}"/>')


def block(size=64, shown=66):
    # White so that the manager's block colour tints it; square to the edge, so that
    # a covering grid leaves no gaps, with a soft inner edge that reads as a tile.
    # Shown at the size a covering block has: nine across a grid 1.1 times as wide as
    # the 540-pixel view.
    return svg(size, size, f'<rect x="0" y="0" width="{size}" height="{size}" fill="white"/>'
                           f'<rect x="6" y="6" width="{size - 12}" height="{size - 12}" rx="10" fill="none" '
                           f'stroke="#e8e0f4" stroke-width="4"/>', shown)


def banner(width=480, height=75):
    return svg(width, height,
               f'<rect x="2" y="2" width="{width - 4}" height="{height - 4}" rx="14" fill="#ffe066" stroke="{INK}" '
               f'stroke-width="4"/>'
               f'<g transform="translate(40 38) scale(0.55)">{BELL.replace("white", INK)}</g>'
               + text(250, 34, 22, "Sound Board Plus") + text(250, 58, 16, "More voices, more friends!", weight="normal")
               + f'<rect x="{width - 92}" y="20" width="76" height="36" rx="18" fill="#ff8fa8" stroke="{INK}" '
                 f'stroke-width="3"/>' + text(width - 54, 44, 16, "Get", fill="white"))


def interstitial(width=432, height=672):
    bunny = character("bunny", "jump").split(">", 1)[1].rsplit("</svg>", 1)[0]
    robot = character("robot", "wave_b").split(">", 1)[1].rsplit("</svg>", 1)[0]
    return svg(width, height,
               f'<rect x="4" y="4" width="{width - 8}" height="{height - 8}" rx="36" fill="#b69cff" stroke="{INK}" '
               f'stroke-width="{STROKE}"/>'
               f'<circle cx="{width / 2}" cy="300" r="150" fill="#d8cbff"/>'
               + text(width / 2, 96, 40, "Sound Board Plus", fill="white")
               + text(width / 2, 136, 22, "New voices every week", fill=INK, weight="normal")
               + f'<g transform="translate(40 180) scale(0.75)">{bunny}</g>'
               f'<g transform="translate(176 200) scale(0.75)">{robot}</g>'
               + text(width / 2, 500, 24, "Giant, helium, robot...", weight="normal")
               + f'<rect x="{width / 2 - 120}" y="548" width="240" height="72" rx="36" fill="#ffe066" stroke="{INK}" '
                 f'stroke-width="{STROKE - 1}"/>' + text(width / 2, 595, 30, "Try it free"))


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    art = argv[1] if len(argv) > 1 else os.path.join(root, "assets", "art")
    files = {}
    for skin in SKINS:
        for pose in POSES:
            files[f"characters/{skin}_{pose}.svg"] = character(skin, pose)
    for i, glyph in enumerate(SOUND_GLYPHS):
        files[f"ui/sound{i}.svg"] = round_button(BUTTON_COLOURS[i], glyph)
    for i, (_, colour, glyph) in enumerate(EFFECTS):
        files[f"ui/effect{i}.svg"] = round_button(colour, glyph)
    files["ui/settings.svg"] = round_button("#9a8cc2", GEAR, 80)
    files["ui/back.svg"] = round_button("#9a8cc2", BACK, 80)
    files["ui/chime.svg"] = round_button("#ffd166", BELL, 80)
    files["ui/mic.svg"] = round_button("#ff9f7a", MIC, 64, 68)
    files["ui/myvoice.svg"] = round_button("#7fd6c9", MY_VOICE, 64, 68)
    files["ui/share.svg"] = round_button("#9a8cc2", SHARE, 64, 68)
    files["ui/stop.svg"] = round_button("#ff8fa8", STOP, 64, 68)
    files["ui/meter.svg"] = pill(120, 16, "#7fe0a6")
    files["ui/mark.svg"] = ring(shown=150)  # the scenes draw it up to 150 px across
    files["ui/pill.svg"] = pill()
    files["ui/row.svg"] = pill(420, 80)
    files["ui/plate.svg"] = panel(330, 136)
    files["ui/tray.svg"] = panel(528, 264)
    files["ui/selector.svg"] = pill(440, 88)
    files["ui/panel.svg"] = panel()
    files["ui/block.svg"] = block()
    files["ads/banner.svg"] = banner()
    files["ads/interstitial.svg"] = interstitial()
    for rel, content in files.items():
        path = os.path.join(art, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)
    print(f"{len(files)} SVG files under {art}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
