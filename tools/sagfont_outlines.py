#!/usr/bin/python3
"""Writes src/sagfont/outlines.cc, the glyph outlines of the Sagittal font, from Bravura.

Usage:
    tools/sagfont_outlines.py BRAVURA_OTF [OUTPUT]      write the table (default: stdout)
    tools/sagfont_outlines.py --maqam BRAVURA_OTF [OUTPUT | --check FILE]
                                                        the same for src/sagfont/maqam_outlines.cc,
                                                        the glyphs of the font "Maqam"
    tools/sagfont_outlines.py BRAVURA_OTF --check FILE  exit 0 when FILE equals the table,
                                                        1 when it differs, 77 when the font
                                                        or fontTools is missing
    tools/sagfont_outlines.py BRAVURA_OTF --verify      self-checks of the font and the table

BRAVURA_OTF is bravura.otf of the npm package @vexflow-fonts/bravura 1.0.2 (Bravura 1.392, SIL
Open Font License 1.1): npm install --prefix /tmp/bravura @vexflow-fonts/bravura@1.0.2.
Needs fontTools (Debian: python3-fonttools).

Every glyph is converted by one rule: the source outline (in Bravura's 1000-unit em) is scaled
by 1088/531, which puts Bravura's Sagittal shaft (531 units tall) on the format's plain shaft
(1088 units), rounded to the nearest whole unit (ties to even) and clamped into the font's
bounding box -16 -736 1024 862 (this squares the stem tops of Bravura's conventional flats,
which would reach 899). Each contour keeps its start point and is reversed, so that outer
contours run clockwise; its closing segment is written as an explicit lineto; a lineto that
rounding has made zero-length is dropped. The advance width is the rounded Bravura advance plus
128; the bounding box is the tight box of the rounded outline (curve extremes included). Two
glyphs are not taken as Bravura draws them: the plain up shaft (code 249) is the format's own
outline, and U+E30E, which in Bravura 1.392 draws the down symbol, is replaced by the vertical
mirror of its partner U+E30F.

The font "Maqam" (--maqam) holds the accidentals of the makam, maqam and dastgah tunings that
tools/maqam_glyphs.py lists, converted by the same rule except that nothing is clamped: its
bounding box is the union of its glyphs' boxes.
"""
import os
import sys
from fractions import Fraction
from math import ceil, floor

try:
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.pens.recordingPen import RecordingPen
    from fontTools.ttLib import TTFont
except ImportError:
    # A python3 other than Debian's may be first on PATH; Debian's has python3-fonttools.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath(
            "/usr/bin/python3") and not os.environ.get("SAGFONT_REEXEC"):
        os.environ["SAGFONT_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    if "--check" in sys.argv:
        print("SKIP: fontTools is not installed (Debian package python3-fonttools)")
        sys.exit(77)
    sys.exit("sagfont_outlines.py needs fontTools (Debian package python3-fonttools)")

SCALE = Fraction(1088, 531)   # Bravura shaft height -> the format's shaft height
EXTRA_ADVANCE = 128           # the plain shaft is 64 units wide in an advance of 192
FONT_BBOX = (-16, -736, 1024, 862)
FIRST_CODE, LAST_CODE = 33, 255
SHAFT_UP = 249

# The plain up shaft exactly as the format defines it: width, box and path.
SHAFT_UP_OUTLINE = (192, (0, -736, 64, 352), [
    ("moveto", (0, 160)), ("lineto", (32, 352)), ("lineto", (64, 160)),
    ("lineto", (64, -736)), ("lineto", (0, -736)), ("lineto", (0, 160)), ("closepath", ())])

# Single-shaft up symbols, codes 145 to 175 in order: SMuFL abbreviation and code point of the
# up glyph. In SMuFL each down glyph follows its up glyph (and each Flat its Sharp) at +1.
SINGLE = [
    ("19s", 0xE390), ("5v7k", 0xE300), ("17k", 0xE392), ("7v11k", 0xE340), ("143C", 0xE394),
    ("17C", 0xE342), ("23C", 0xE370), ("11v49C", 0xE396), ("19C", 0xE398), ("5C", 0xE302),
    ("5v19C", 0xE372), ("7C", 0xE304), ("7v19C", 0xE39A), ("55C", 0xE344), ("7v11C", 0xE346),
    ("49S", 0xE39C), ("5v23S", 0xE374), ("5v11S", 0xE348), ("23S", 0xE39E), ("25S", 0xE306),
    ("5v13M", 0xE3A0), ("35M", 0xE308), ("11v19M", 0xE3A2), ("11M", 0xE30A), ("49M", 0xE3A4),
    ("5v49M", 0xE3A6), ("49L", 0xE3A8), ("11L", 0xE30C), ("11v19L", 0xE3AA), ("35L", 0xE30E),
    ("5v13L", 0xE3AC)]

# Multi-shaft up symbols by abbreviation: code points of accSagittalSharp<abbr>Down,
# accSagittalSharp<abbr>Up and accSagittalDoubleSharp<abbr>Down (0 where SMuFL has none).
# SMuFL names these by meaning: Sharp<abbr>Down is the apotome less the symbol <abbr>.
MULTI = {
    "19s": (0xE3BE, 0xE3C0, 0xE3EE), "5v7k": (0xE316, 0xE31C, 0xE332),
    "17k": (0xE3BC, 0xE3C2, 0xE3EC), "7v11k": (0xE352, 0xE354, 0xE366),
    "143C": (0xE3BA, 0xE3C4, 0xE3EA), "17C": (0xE350, 0xE356, 0xE364),
    "23C": (0xE37A, 0xE37C, 0xE386), "11v49C": (0xE3B8, 0xE3C6, 0xE3E8),
    "19C": (0xE3B6, 0xE3C8, 0xE3E6), "5C": (0xE314, 0xE31E, 0xE330),
    "5v19C": (0xE378, 0xE37E, 0xE384), "7C": (0xE312, 0xE320, 0xE32E),
    "7v19C": (0xE3B4, 0xE3CA, 0xE3E4), "55C": (0xE34E, 0xE358, 0xE362),
    "7v11C": (0xE34C, 0xE35A, 0xE360), "49S": (0xE3B2, 0xE3CC, 0xE3E2),
    "5v23S": (0xE376, 0xE380, 0xE382), "5v11S": (0xE34A, 0xE35C, 0xE35E),
    "23S": (0xE3B0, 0xE3CE, 0xE3E0), "25S": (0xE310, 0xE322, 0xE32C),
    "5v13M": (0, 0xE3D0, 0), "35M": (0, 0xE324, 0), "11v19M": (0, 0xE3D2, 0),
    "11M": (0, 0xE326, 0), "49M": (0, 0xE3D4, 0), "5v49M": (0, 0xE3D6, 0),
    "49L": (0, 0xE3D8, 0), "11L": (0, 0xE328, 0), "11v19L": (0, 0xE3DA, 0),
    "35L": (0, 0xE32A, 0), "5v13L": (0, 0xE3DC, 0)}

# Accidentals outside the Sagittal shaft symbols: code -> SMuFL code point.
OTHERS = {
    33: 0xE264,   # accidentalDoubleFlat
    34: 0xE285,   # accidentalNarrowReversedFlatAndFlat (sesquiflat)
    35: 0xE260,   # accidentalFlat
    36: 0xE284,   # accidentalNarrowReversedFlat (semiflat)
    37: 0xE47C,   # accidentalWilsonMinus
    38: 0xE3F3,   # accSagittalGrave
    39: 0xE3F1,   # accSagittalShaftDown
    144: 0xE261,  # accidentalNatural
    250: 0xE3F2,  # accSagittalAcute
    251: 0xE47B,  # accidentalWilsonPlus
    252: 0xE282,  # accidentalQuarterToneSharpStein (semisharp)
    253: 0xE262,  # accidentalSharp
    254: 0xE283,  # accidentalThreeQuarterTonesSharpStein (sesquisharp)
    255: 0xE263,  # accidentalDoubleSharp
}

# Bravura 1.392 draws the down symbol at this code point; its partner is mirrored instead.
WRONG_DIRECTION = 0xE30E

SHARP, FLAT = 0xE318, 0xE319                    # accSagittalSharp, accSagittalFlat
DOUBLE_SHARP, DOUBLE_FLAT = 0xE334, 0xE335      # accSagittalDoubleSharp, ...DoubleFlat


def up_codepoint(code):
    """SMuFL code point of the up symbol with this code (145 to 248)."""
    if code <= 175:
        return SINGLE[code - 145][1]
    if code <= 195:                               # double shaft
        return MULTI[SINGLE[195 - code][0]][0]
    if code == 196:
        return SHARP
    if code <= 227:                               # triple shaft
        return MULTI[SINGLE[code - 197][0]][1]
    if code <= 247:                               # X shaft
        return MULTI[SINGLE[247 - code][0]][2]
    return DOUBLE_SHARP


def codepoint(code):
    """SMuFL code point drawn for a symbol code; a down symbol is its up partner's + 1."""
    if code in OTHERS or code == SHAFT_UP:
        return OTHERS.get(code, 0xE3F0)
    if code >= 145:
        return up_codepoint(code)
    return up_codepoint(288 - code) + 1


# Contours are lists of segments in Bravura units: [start, [(op, points), ...]], op "L" or "C".
def read_contours(glyphs, name):
    pen = RecordingPen()
    glyphs[name].draw(pen)
    contours, current = [], None
    for op, pts in pen.value:
        if op == "moveTo":
            current = [pts[0], []]
        elif op == "lineTo":
            current[1].append(("L", pts))
        elif op == "curveTo":
            current[1].append(("C", pts))
        elif op in ("closePath", "endPath"):
            contours.append(current)
        else:
            raise SystemExit("unexpected outline operator %s in %s" % (op, name))
    return contours, glyphs[name].width


def closed_reversed(contour):
    """The contour with its closing segment made explicit, run the other way from the same start."""
    start, segs = contour
    if not segs or segs[-1][1][-1] != start:
        segs = segs + [("L", (start,))]
    ends = [start] + [ps[-1] for _, ps in segs]
    back = []
    for i in range(len(segs) - 1, -1, -1):
        op, ps = segs[i]
        back.append((op, tuple(reversed(ps[:-1])) + (ends[i],)))
    return [start, back]


def mirrored(contours):
    """Top-bottom mirror image, turned back to run the way the original ran."""
    flip = lambda p: (p[0], -p[1])
    return [closed_reversed([flip(s), [(op, tuple(flip(p) for p in ps)) for op, ps in segs]])
            for s, segs in contours]


def to_path(contours, clamp=True):
    """Path operations in font units by the one conversion rule (see the top of this file)."""
    def unit(p):
        return (round(p[0] * SCALE), round(p[1] * SCALE))

    def inside(p):
        if not clamp:
            return p
        x0, y0, x1, y1 = FONT_BBOX
        return (min(max(p[0], x0), x1), min(max(p[1], y0), y1))

    path = []
    for contour in contours:
        start, segs = closed_reversed(contour)
        current = inside(unit(start))
        path.append(("moveto", current))
        for op, ps in segs:
            q = [inside(unit(p)) for p in ps]
            if op == "L":
                if q[0] == current:
                    continue
                path.append(("lineto", q[0]))
            else:
                path.append(("curveto", q[0] + q[1] + q[2]))
            current = q[-1]
        path.append(("closepath", ()))
    return path


def path_box(path):
    """Tight bounding box of a path, curve extremes included, widened to whole units."""
    pen = BoundsPen(None)
    for op, a in path:
        if op == "moveto":
            pen.moveTo(a)
        elif op == "lineto":
            pen.lineTo(a)
        elif op == "curveto":
            pen.curveTo(a[0:2], a[2:4], a[4:6])
        else:
            pen.closePath()
    x0, y0, x1, y1 = pen.bounds
    return (floor(x0), floor(y0), ceil(x1), ceil(y1))


def source_outline(font, code):
    """Bravura contours and advance for a code, with a note on where they come from."""
    cmap, glyphs = font.getBestCmap(), font.getGlyphSet()
    cp = codepoint(code)
    if cp not in cmap:
        raise SystemExit("bravura.otf has no glyph U+%04X for code %d" % (cp, code))
    if cp == WRONG_DIRECTION:
        contours, advance = read_contours(glyphs, cmap[cp + 1])
        return mirrored(contours), advance, "U+%04X, mirror of U+%04X" % (cp, cp + 1)
    contours, advance = read_contours(glyphs, cmap[cp])
    return contours, advance, "U+%04X" % cp


def build_outlines(font):
    """code -> (note, width, box, path) for codes 33 to 255."""
    table = {}
    for code in range(FIRST_CODE, LAST_CODE + 1):
        if code == SHAFT_UP:
            width, box, path = SHAFT_UP_OUTLINE
            table[code] = ("the format's own plain shaft", width, box, path)
            continue
        contours, advance, note = source_outline(font, code)
        path = to_path(contours)
        table[code] = (note, round(advance * SCALE) + EXTRA_ADVANCE, path_box(path), path)
    return table


def path_line(op, a):
    """One path line as the format writes it after its "%%"."""
    if op == "closepath":
        return "\tclosepath"
    numbers = " ".join(str(v) for v in a)
    return ("\t%s %s" if op == "moveto" else "\t %s %s") % (numbers, op)


HEADER = """\
// Generated by tools/sagfont_outlines.py from Bravura 1.392 (bravura.otf); do not edit.
// clang-format off
//
// SPDX-License-Identifier: OFL-1.1
// The glyph outlines below are derived from the Bravura typeface:
// Copyright (c) 2021, Steinberg Media Technologies GmbH (http://www.steinberg.net/),
// with Reserved Font Name "Bravura".
// This Font Software is licensed under the SIL Open Font License, Version 1.1; the license is in
// OFL.txt beside this file and is available with a FAQ at http://scripts.sil.org/OFL.
// Modified Version: selected glyphs scaled to a 2048-unit em and converted into the outlines of
// the Type 3 font "Sagittal". This file stays under the SIL Open Font License 1.1 only.
#include "sagfont/outlines.h"

namespace tnv {

const std::array<GlyphOutline, %d> k_glyph_outlines = {{
"""


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t") + '\\n"'


def render(table):
    out = [HEADER % (LAST_CODE - FIRST_CODE + 1)]
    for code in range(FIRST_CODE, LAST_CODE + 1):
        note, width, box, path = table[code]
        out.append("    // %d: %s\n" % (code, note))
        out.append("    {%d, %d, {%d, %d, %d, %d},\n" % ((code, width) + tuple(box)))
        lines = [c_string(path_line(op, a)) for op, a in path]
        out.append("     " + "\n     ".join(lines) + "},\n")
    out.append("}};\n\n}  // namespace tnv\n")
    return "".join(out)


KINDS = {"s": "Schisma", "k": "Kleisma", "C": "Comma", "S": "SmallDiesis", "M": "MediumDiesis",
         "L": "LargeDiesis"}


def smufl_name(code):
    """SMuFL name of the Sagittal shaft symbol of a code (40 to 248 but 144), for checks only."""
    if code < 144:
        name = smufl_name(288 - code)
        for a, b in (("Sharp", "Flat"), ("Up", "\0"), ("Down", "Up"), ("\0", "Down")):
            name = name.replace(a, b)
        return name
    if code <= 175:
        abbr = SINGLE[code - 145][0]
        return "accSagittal%s%sUp" % (abbr[:-1], KINDS[abbr[-1]])
    if code in (196, 248):
        return "accSagittalSharp" if code == 196 else "accSagittalDoubleSharp"
    if code <= 195:
        return "accSagittalSharp%sDown" % SINGLE[195 - code][0]
    if code <= 227:
        return "accSagittalSharp%sUp" % SINGLE[code - 197][0]
    return "accSagittalDoubleSharp%sDown" % SINGLE[247 - code][0]


def verify(font, table, metadata_path):
    """Problems found in the code point table and the converted outlines."""
    import json
    problems = []
    glyphs, cmap = font.getGlyphSet(), font.getBestCmap()
    meta = json.load(open(metadata_path))["glyphBBoxes"] if os.path.exists(metadata_path) else {}
    if not meta:
        problems.append("no metadata.json beside the font: code points not checked")
    for code in range(40, 249):
        if code == 144 or not meta:
            continue
        name, cp = smufl_name(code), codepoint(code)
        pen = BoundsPen(glyphs)
        glyphs[cmap[cp]].draw(pen)
        box = meta.get(name)
        if not box:
            problems.append("%d: %s not in metadata.json" % (code, name))
            continue
        want = box["bBoxSW"] + box["bBoxNE"]
        if any(abs(a - b * 250) > 1 for a, b in zip(pen.bounds, want)):
            problems.append("%d: U+%04X is not %s" % (code, cp, name))
    # Shafts span -736..352 (up) or -352..736 (down); Bravura draws the middle shaft of
    # U+E31C/U+E31D 2 units long (4 here), which the font's bounding box cuts on the up symbol.
    near = lambda a, b: all(abs(u - v) <= 4 for u, v in zip(a, b))
    for code, (note, width, box, path) in table.items():
        if 145 <= code <= 248 and not near((box[1], box[3]), (-736, 352)):
            problems.append("%d: up symbol spans %d..%d" % (code, box[1], box[3]))
        if 40 <= code <= 143 and not near((box[1], box[3]), (-352, 736)):
            problems.append("%d: down symbol spans %d..%d" % (code, box[1], box[3]))
    for code in range(40, 144):
        down = {(a[i], -a[i + 1]) for op, a in table[code][3] for i in range(0, len(a), 2)}
        up = {(a[i], a[i + 1]) for op, a in table[288 - code][3] for i in range(0, len(a), 2)}
        off = [p for p in down if min(abs(p[0] - q[0]) + abs(p[1] - q[1]) for q in up) > 4]
        if off:
            problems.append("%d is not the mirror image of %d" % (code, 288 - code))
    return problems


def clamped_points(font):
    """Number of points of each code that the font's bounding box moved, for the report."""
    moved = {}
    for code in range(FIRST_CODE, LAST_CODE + 1):
        if code == SHAFT_UP:
            continue
        contours, _, _ = source_outline(font, code)
        pts = [p for s, segs in contours for p in [s] + [q for _, ps in segs for q in ps]]
        x0, y0, x1, y1 = FONT_BBOX
        n = sum(1 for p in pts
                if not (x0 <= round(p[0] * SCALE) <= x1 and y0 <= round(p[1] * SCALE) <= y1))
        if n:
            moved[code] = n
    return moved


# --- the font "Maqam" ------------------------------------------------------------------------------

MAQAM_HEADER = """\
// Generated by tools/sagfont_outlines.py --maqam from Bravura 1.392 (bravura.otf) and
// tools/maqam_glyphs.py; do not edit.
// clang-format off
//
// SPDX-License-Identifier: OFL-1.1
// The glyph outlines below are derived from the Bravura typeface:
// Copyright (c) 2021, Steinberg Media Technologies GmbH (http://www.steinberg.net/),
// with Reserved Font Name "Bravura".
// This Font Software is licensed under the SIL Open Font License, Version 1.1; the license is in
// OFL.txt beside this file and is available with a FAQ at http://scripts.sil.org/OFL.
// Modified Version: selected glyphs scaled to a 2048-unit em and converted into the outlines of
// the Type 3 font "Maqam". This file stays under the SIL Open Font License 1.1 only.
#include "sagfont/maqamfont.h"

namespace tnv {

"""


def build_maqam(font):
    """(name, code point, accidental, width, box, path) of each glyph of the font "Maqam", and the
    font's bounding box."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import maqam_glyphs
    cmap, glyphs = font.getBestCmap(), font.getGlyphSet()
    table = []
    for name, cp, accidental in maqam_glyphs.GLYPHS:
        if cp not in cmap:
            raise SystemExit("bravura.otf has no glyph U+%04X (%s)" % (cp, name))
        contours, advance = read_contours(glyphs, cmap[cp])
        path = to_path(contours, clamp=False)
        table.append((name, cp, accidental, round(advance * SCALE) + EXTRA_ADVANCE, path_box(path), path))
    boxes = [t[4] for t in table]
    font_box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                max(b[3] for b in boxes))
    return table, font_box, maqam_glyphs


def render_maqam(table, font_box, maqam_glyphs):
    out = [MAQAM_HEADER]
    out.append("const std::array<int, 4> k_maqam_font_box = {%d, %d, %d, %d};\n\n" % font_box)
    out.append("const std::array<MaqamGlyph, %d> k_maqam_glyphs = {{\n" % len(table))
    for code, (name, cp, accidental, width, box, path) in enumerate(table, maqam_glyphs.FIRST_CODE):
        out.append("    // %d: U+%04X, drawn for %s\n" % (code, cp, accidental))
        out.append('    {"%s", "%s", "%s", {%d, %d, {%d, %d, %d, %d},\n' % (
            (name, maqam_glyphs.procedure(accidental), accidental, code, width) + tuple(box)))
        lines = [c_string(path_line(op, a)) for op, a in path]
        out.append("     " + "\n     ".join(lines) + "}},\n")
    out.append("}};\n\n}  // namespace tnv\n")
    return "".join(out)


def verify_maqam(font, table, metadata_path):
    """Problems found in the glyphs of the font "Maqam": each code point must be the glyph that
    metadata.json names."""
    import json
    problems = []
    glyphs, cmap = font.getGlyphSet(), font.getBestCmap()
    meta = json.load(open(metadata_path))["glyphBBoxes"] if os.path.exists(metadata_path) else {}
    if not meta:
        return ["no metadata.json beside the font: code points not checked"]
    for name, cp, accidental, width, box, path in table:
        pen = BoundsPen(glyphs)
        glyphs[cmap[cp]].draw(pen)
        want = meta.get(name)
        if not want:
            problems.append("%s not in metadata.json" % name)
        elif any(abs(a - b * 250) > 1 for a, b in zip(pen.bounds, want["bBoxSW"] + want["bBoxNE"])):
            problems.append("U+%04X is not %s" % (cp, name))
    return problems


def main_maqam(argv):
    """tools/sagfont_outlines.py --maqam BRAVURA_OTF [OUTPUT | --check FILE | --verify]."""
    otf = argv[0] if argv else ""
    if not os.path.exists(otf):
        if "--check" in argv:
            print("SKIP: no Bravura font at %s (npm install --prefix /tmp/bravura "
                  "@vexflow-fonts/bravura@1.0.2)" % otf)
            sys.exit(77)
        sys.exit("no such font: " + otf)
    font = TTFont(otf)
    table, font_box, maqam_glyphs = build_maqam(font)
    text = render_maqam(table, font_box, maqam_glyphs)
    if len(argv) >= 3 and argv[1] == "--check":
        with open(argv[2]) as f:
            if f.read() == text:
                print("%s matches the generator's output" % argv[2])
                return 0
        print("%s differs from the generator's output: run tools/sagfont_outlines.py --maqam %s %s"
              % (argv[2], otf, argv[2]))
        return 1
    if len(argv) >= 2 and argv[1] == "--verify":
        problems = verify_maqam(font, table, os.path.join(os.path.dirname(otf), "metadata.json"))
        for p in problems:
            print("problem:", p)
        print("%d glyphs, font box %s, %d problem(s)" % (len(table), font_box, len(problems)))
        return 1 if problems else 0
    if len(argv) >= 2:
        with open(argv[1], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--maqam":
        return main_maqam(argv[2:])
    if len(argv) < 2:
        sys.exit(__doc__)
    otf = argv[1]
    if not os.path.exists(otf):
        if "--check" in argv:
            print("SKIP: no Bravura font at %s (npm install --prefix /tmp/bravura "
                  "@vexflow-fonts/bravura@1.0.2)" % otf)
            sys.exit(77)
        sys.exit("no such font: " + otf)
    font = TTFont(otf)
    table = build_outlines(font)
    text = render(table)
    if len(argv) >= 4 and argv[2] == "--check":
        with open(argv[3]) as f:
            committed = f.read()
        if committed == text:
            print("%s matches the generator's output" % argv[3])
            return 0
        print("%s differs from the generator's output: run tools/sagfont_outlines.py %s %s"
              % (argv[3], otf, argv[3]))
        return 1
    if len(argv) >= 3 and argv[2] == "--verify":
        problems = verify(font, table, os.path.join(os.path.dirname(otf), "metadata.json"))
        for p in problems:
            print("problem:", p)
        for code, n in sorted(clamped_points(font).items()):
            print("note: %d: %d point(s) clamped into the font's bounding box" % (code, n))
        lines = sum(len(t[3]) for t in table.values())
        print("%d glyphs, %d path lines, %d problem(s)" % (len(table), lines, len(problems)))
        return 1 if problems else 0
    if len(argv) >= 3:
        with open(argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
