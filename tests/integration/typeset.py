#!/usr/bin/env python3
"""Typesets tonvelt's PostScript output with the real abcm2ps and runs the PostScript in Ghostscript:
both must finish without an error or warning, and every page must have something drawn on it.
Ghostscript fails on any accidental procedure that abcm2ps calls and the output does not define, so
the fine fractional accidentals and the Sagittal code forms are checked to be drawable too.

Usage: typeset.py TONVELT CASE

Exit 77 when abcm2ps or gs is missing.
"""
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

# A short 31-tone melody, as degree numbers: abcm2ps takes at most about 30 different fractional
# accidentals in one tune, so a real tune rather than the whole gamut.
MELODY31 = [0, 5, 10, 13, 18, 23, 28, 31, 28, 23, 18, 13, 10, 5, 3, 0, -3, -8, -13, -18, -13, -5, 0, 31]

SAGITTAL = ["[/|\\C5]", "[D \\!]", "[|) E]", "[!)F]", "[/||\\G]", "[\\!!/A]", "[(|(B]", "[/|\\C`]",
            "[#C6]", "[bB4]", "[:/|\\E]", "[/X\\C]", "[C]", "[)|( G]", "[~|( A,]", "[//|D`]",
            "^/168D", "_/134E", "^/156c", "_/92B,"]


def degrees(size, ds):
    return ["[%s]" % cs.degree_name(size, d) for d in ds]


def case(name):
    """(tonvelt input or None for no input, switches, abp text) of a case."""
    if name == "plain12":
        return cs.scale_lines(12), [], cs.tune("Twelve tones", degrees(12, range(-24, 36)))
    if name == "quarter24":
        return ("equaltemp: 24\nabcm2ps: 4\n" + cs.scale_lines(24), [],
                cs.tune("Quarter tones", degrees(24, range(-24, 48))))
    if name == "eighth48":
        return ("equaltemp: 48\nabcm2ps: 4\n" + cs.scale_lines(48), [],
                cs.tune("Eighth tones", degrees(48, range(-60, 68, 2)) + degrees(48, range(-1, 49))))
    if name == "edo31":
        return ("equaltemp: 31\nabcm2ps: 4\n" + cs.scale_lines(31), [],
                cs.tune("Thirty-one tones", degrees(31, MELODY31)))
    if name == "sagittal-embedded":
        return None, ["-i-", "-S1", "-e"], cs.tune("Sagittal, embedded font", SAGITTAL)
    if name == "sagittal-easy":
        return None, ["-E"], cs.tune("Sagittal, easy mode", SAGITTAL)
    raise SystemExit("unknown case %s" % name)


def check_abcm2ps(r, abc):
    # Every error or warning fails the test, but the ones on how full a staff line is.
    problems = [ln for ln in (r.stdout + r.stderr).splitlines()
                if re.search(r"error|warning", ln, re.I) and not re.search(r"Line (under|over)full", ln)]
    if r.returncode != 0 or problems:
        raise cs.Failure("abcm2ps %s: status %d\n%s" % (abc, r.returncode, "\n".join(problems[:10])))
    m = re.search(r"Output written on \S+ \((\d+) page", r.stdout + r.stderr)
    if not m:
        raise cs.Failure("abcm2ps %s wrote no pages:\n%s" % (abc, r.stdout + r.stderr))
    return int(m.group(1))


def page_boxes(ps, cwd):
    """Bounding boxes of what each page draws, from Ghostscript's bbox device."""
    r = cs.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", ps], cwd)
    out = r.stdout + r.stderr
    if r.returncode != 0 or "Error" in out:
        raise cs.Failure("Ghostscript %s: status %d\n%s" % (ps, r.returncode, out[:1500]))
    return [tuple(map(int, m.groups())) for m in re.finditer(r"^%%BoundingBox: (-?\d+) (-?\d+) (-?\d+) (-?\d+)",
                                                             out, re.M)]


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    exe, name = os.path.abspath(argv[1]), argv[2]
    cs.require("abcm2ps", "gs")
    start = time.monotonic()
    tuning, args, abp = case(name)
    with tempfile.TemporaryDirectory() as tmp:
        cs.write(os.path.join(tmp, "song.abp"), abp)
        if "-E" in args:
            out, args = "EasyFile.abc", args + ["-Psong.abp"]
        else:
            out = "song.abc"
            args = args + ["-Psong.abp", "-o" + out]
        if tuning is not None:
            cs.write(os.path.join(tmp, "tuning.txt"), tuning)
            args = ["-ituning.txt"] + args
        try:
            cs.run_tonvelt(exe, args, tmp)
            pages = check_abcm2ps(cs.run(["abcm2ps", "-O", "song.ps", out], tmp), out)
            boxes = page_boxes("song.ps", tmp)
            if len(boxes) != pages:
                raise cs.Failure("abcm2ps wrote %d pages, Ghostscript ran %d" % (pages, len(boxes)))
            blank = [i + 1 for i, (x0, y0, x1, y1) in enumerate(boxes) if x1 <= x0 or y1 <= y0]
            if blank:
                raise cs.Failure("blank page(s) %s" % blank)
        except cs.Failure as e:
            print("%s: %s" % (name, e))
            return 1
    print("%s: %d page(s) typeset and drawn in %.2f s" % (name, pages, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
