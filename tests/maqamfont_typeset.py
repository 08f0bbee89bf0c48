#!/usr/bin/env python3
"""Typesets every accidental of the font Maqam with the real abcm2ps and runs the PostScript in
Ghostscript.

Usage: maqamfont_typeset.py MAKE_SAGITTAL_FMT

Each accidental of the block ("_12/53", "^12/24" ...) is written once, on the letters in turn, in
one tune. Two runs: the block embedded in the ABC file (as tonvelt's PostScript output carries it)
and the standalone maqam.fmt named by "%%format". Ghostscript runs each PostScript file with
glyphshow instrumented, so that it prints the name of every glyph shown; each accidental must draw
the glyph that the block's comment after its procedure names, in the order of the notes. Exit 77
when abcm2ps or gs is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Print the name of each glyph shown by name (before the block, so that its procedures call this).
SPY_GLYPHS = "%%postscript /glyphshow {dup == glyphshow} bind def\n"


def run(tool, args, cwd):
    return subprocess.run([tool] + args, cwd=cwd, capture_output=True, text=True, errors="replace")


def accidentals(block):
    """(ABC accidental, glyph name) of every procedure of the block, in order."""
    names = {int(c): n for c, n in re.findall(r"^%%dup (\d+)/(\S+) put", block, re.M)}
    return [(acc, names[int(code)]) for code, acc in
            re.findall(r"^%%/(?:sh|ft)\d+\{(\d+) maqc\}! % (\S+)$", block, re.M)]


def tune(accids):
    notes = ["%s%s" % (acc, "CDEFGAB"[i % 7]) for i, (acc, _) in enumerate(accids)]
    bars = " |\n".join(" ".join(notes[i:i + 6]) for i in range(0, len(notes), 6))
    return "X:1\nT:The accidentals of the font Maqam\nL:1/4\nM:6/4\nK:C\n%s |]\n" % bars


def typeset(name, abc, expected, cwd):
    """Typesets abc, runs the PostScript, compares what was drawn; returns a list of problems."""
    with open(os.path.join(cwd, name + ".abc"), "w", encoding="latin-1") as f:
        f.write(abc)
    r = run("abcm2ps", ["-O", name + ".ps", name + ".abc"], cwd)
    errors = [ln for ln in r.stderr.splitlines() if "error" in ln.lower()]
    if r.returncode != 0 or errors:
        return ["%s: abcm2ps failed (status %d): %s" % (name, r.returncode, "; ".join(errors[:5]))]
    r = run("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", name + ".ps"], cwd)
    if r.returncode != 0 or "Error" in r.stdout + r.stderr:
        return ["%s: Ghostscript failed (status %d): %s" % (name, r.returncode, (r.stdout + r.stderr)[:800])]
    drawn = [line[1:] for line in r.stdout.splitlines() if line.startswith("/")]
    if drawn == expected:
        return []
    return ["%s: drew %s, expected %s" % (name, drawn, expected)]


def main(argv):
    for tool in ("abcm2ps", "gs"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (Debian packages abcm2ps, ghostscript)" % tool)
            return 77
    with tempfile.TemporaryDirectory() as tmp:
        for args in (["--maqam", "--abc", "block.abc"], ["--maqam", "maqam.fmt"]):
            r = run(os.path.abspath(argv[1]), args, tmp)
            if r.returncode != 0:
                print("make_sagittal_fmt %s failed: %s" % (" ".join(args), r.stderr))
                return 1
        with open(os.path.join(tmp, "block.abc"), encoding="latin-1") as f:
            block = f.read()
        accids = accidentals(block)
        if len(accids) < 18:
            print("the block has %d accidental procedures" % len(accids))
            return 1
        expected = [name for _, name in accids]
        problems = typeset("embedded", SPY_GLYPHS + block + "\n" + tune(accids), expected, tmp)
        problems += typeset("format", SPY_GLYPHS + "%%format maqam.fmt\n\n" + tune(accids), expected, tmp)
    for p in problems:
        print(p)
    print("%d accidentals typeset in each of 2 runs; %d problem(s)" % (len(accids), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
