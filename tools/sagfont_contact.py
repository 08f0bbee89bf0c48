#!/usr/bin/env python3
"""Renders a contact sheet of the Sagittal font's 223 glyphs to PNG with Ghostscript.

Usage: tools/sagfont_contact.py FORMAT_FILE OUTPUT_PNG [RESOLUTION [FIRST-LAST]]

FORMAT_FILE is the font block as tonvelt writes it, embedded form ("%%" lines) or the standalone
sagittal.fmt. The sheet defines the font from the block's own PostScript and shows every glyph
of codes 33 to 255 (or FIRST to LAST) in a cell labelled with its code and glyph name; the grey line is the
glyph's y = 0 (the note head's centre) and the short tick marks x = 0.
"""
import subprocess
import sys

COLUMNS, CELL_W, CELL_H, SIZE = 14, 104, 104, 44


def font_program(lines):
    """The PostScript that defines the font, from "13 dict begin" to its definefont."""
    body = [ln[2:] if ln.startswith("%%") else ln for ln in lines]
    start = body.index("13 dict begin ")
    end = body.index("/Sagittal exch definefont ")
    return body[start:end + 1] + ["pop"]


def glyph_names(lines):
    names = {}
    for ln in lines:
        ln = ln[2:] if ln.startswith("%%") else ln
        if ln.startswith("dup ") and ln.rstrip().endswith(" put"):
            code, name = ln.split()[1].split("/")
            names[int(code)] = name
    return names


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def sheet(lines, codes):
    names = glyph_names(lines)
    rows = (len(codes) + COLUMNS - 1) // COLUMNS
    width, height = COLUMNS * CELL_W + 20, rows * CELL_H + 40
    ps = ["%!PS", "<< /PageSize [%d %d] >> setpagedevice" % (width, height)]
    ps += font_program(lines)
    ps.append("""/cell { %% code x y
  gsave translate
  0.8 setgray 0.5 setlinewidth 0 0 moveto %(w)d 0 rlineto 0 %(h)d rlineto %(w)d neg 0 rlineto
  closepath stroke
  0.6 setgray 0.3 setlinewidth 6 %(base)d moveto %(line)d 0 rlineto stroke
  %(x0)d %(base)d 6 sub moveto 0 12 rlineto stroke
  0 setgray /Sagittal %(size)d selectfont %(x0)d %(base)d moveto
  ( ) dup 0 4 -1 roll put show
  grestore } def""" % dict(w=CELL_W, h=CELL_H, base=CELL_H * 11 // 20, line=CELL_W - 12,
                          x0=CELL_W // 3, size=SIZE))
    ps.append("/label { moveto /Helvetica 6.5 selectfont show } def")
    for i, code in enumerate(codes):
        row, col = divmod(i, COLUMNS)
        x, y = 10 + col * CELL_W, height - 30 - (row + 1) * CELL_H
        ps.append("%d %d %d cell" % (code, x, y))
        ps.append("%s %d %d label" % (ps_string("%d %s" % (code, names.get(code, "?"))), x + 3, y + 4))
    ps.append("/Helvetica 11 selectfont 10 %d moveto (%s) show" % (
        height - 20, "Sagittal font, codes %d-%d: code and glyph name; grey line y = 0, tick x = 0; "
        "outlines derived from Bravura \\(SIL Open Font License 1.1\\)" % (codes[0], codes[-1])))
    ps.append("showpage")
    return "\n".join(ps) + "\n"


def main(argv):
    if len(argv) not in (3, 4, 5):
        sys.exit(__doc__)
    with open(argv[1], encoding="latin-1") as f:
        lines = f.read().split("\n")
    resolution = argv[3] if len(argv) >= 4 else "100"
    first, last = map(int, argv[4].split("-")) if len(argv) == 5 else (33, 255)
    gs = ["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pnggray", "-r" + resolution,
          "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-sOutputFile=" + argv[2], "-"]
    result = subprocess.run(gs, input=sheet(lines, range(first, last + 1)).encode("latin-1"), capture_output=True)
    sys.stdout.buffer.write(result.stdout)
    sys.stderr.buffer.write(result.stderr)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
