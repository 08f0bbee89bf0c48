#!/usr/bin/env python3
"""tonvelt's warning about abcm2ps's limits agrees with the real abcm2ps: each tune is preprocessed for
PostScript and typeset. A tune tonvelt does not warn about typesets without an error (and, where
tonvelt writes the glyphs, Ghostscript draws it without one); a tune it warns about fails in abcm2ps,
or has two different fractions drawn with one glyph.

Usage: ps_limit.py TONVELT

Exit 77 when abcm2ps or gs is missing.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

WARNING = "WARNING: abcm2ps cannot typeset"
EDO17 = "equaltemp: 17\n" + cs.scale_lines(17)
EIGHTH_TONES = "FOR_PS: BEGIN\nabcm2ps: 4\nFOR_PS: END\n"
# Three octaves of 17 tones: more different fractions than abcm2ps takes in a tune.
GAMUT17 = ["[%s]" % cs.degree_name(17, d) for d in range(-17, 34)]


def fractions(count, den):
    """count different fractions of den, each as a sharp and as a flat."""
    return ["^%d/%dc _%d/%dC" % (k, den, k, den) for k in range(1, count + 1)]


# name: (tonvelt input, notes, warned about, what abcm2ps does: "typesets", "draws" (Ghostscript too),
# "fails" or "confuses" (the two notes drawn with one glyph)).
CASES = {
    "31 fractions of 256ths": (EDO17, fractions(31, 256), False, "typesets"),
    "32 fractions of 256ths": (EDO17, fractions(32, 256), True, "fails"),
    "17 tones, 4096ths": (EDO17, GAMUT17, True, "fails"),
    "17 tones, abcm2ps: 4": (EIGHTH_TONES + EDO17, GAMUT17, False, "draws"),
    "1/512 beside 2/256": (EDO17, ["^1/512C", "^2/256C"], True, "confuses"),
}


def abcm2ps_problems(r):
    return [ln for ln in (r.stdout + r.stderr).splitlines()
            if re.search(r"error|warning", ln, re.I) and not re.search(r"Line (under|over)full", ln)]


def check(name, tmp, exe):
    tuning, notes, warned, outcome = CASES[name]
    cs.write(os.path.join(tmp, "tuning.txt"), tuning)
    cs.write(os.path.join(tmp, "song.abp"), cs.tune(name, notes, per_bar=4))
    err = cs.run_tonvelt(exe, ["-ituning.txt", "-Psong.abp", "-osong.abc"], tmp, limit_warning=True)
    if (WARNING in err) != warned:
        raise cs.Failure("tonvelt %s:\n%s" % ("did not warn" if warned else "warned", err))
    r = cs.run(["abcm2ps", "-O", "song.ps", "song.abc"], tmp)
    problems = abcm2ps_problems(r)
    if outcome in ("typesets", "draws") and (r.returncode != 0 or problems):
        raise cs.Failure("abcm2ps failed on a tune tonvelt did not warn about:\n%s" % "\n".join(problems[:5]))
    if outcome == "fails" and not any("Too many microtone accidentals" in p for p in problems):
        raise cs.Failure("abcm2ps typeset a tune tonvelt warned about:\n%s" % (r.stdout + r.stderr)[-1500:])
    if outcome == "draws":
        g = cs.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", "song.ps"], tmp)
        if g.returncode != 0 or "Error" in g.stdout + g.stderr:
            raise cs.Failure("Ghostscript: status %d\n%s" % (g.returncode, (g.stdout + g.stderr)[:1500]))
    if outcome == "confuses":
        with open(os.path.join(tmp, "song.ps"), encoding="latin-1") as f:
            glyphs = re.findall(r" y ((?:sh|ft|nt)\d+) ", f.read())
        if len(glyphs) != 2 or glyphs[0] != glyphs[1]:
            raise cs.Failure("abcm2ps drew the two fractions with the glyphs %s" % glyphs)


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    exe = os.path.abspath(argv[1])
    cs.require("abcm2ps", "gs")
    version = cs.run(["abcm2ps", "-V"], ".").stdout.split("\n")[0]
    failed = 0
    for name in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            try:
                check(name, tmp, exe)
                print("%s: as warned (%s)" % (name, version))
            except cs.Failure as e:
                print("%s: %s" % (name, e))
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
