#!/usr/bin/env python3
"""brevolt reads plain ABC written with the quarter-tone accidentals of abcm2ps (_/E, ^/F, _3/2E,
^3/2F) into references that the tunings arabic-24.txt and persian-koron.txt define.

Usage: maqam_brevolt.py BREVOLT TONVELT SOURCE_DIR

For the plain tunes examples/maqam/bayati.abc and examples/dastgah/shur.abc with their tunings, brevolt writes the abp file;
tonvelt must find every reference in the tuning (no reference left unknown) for PostScript and MIDI,
abcm2ps must typeset the score without an error, and the notes that abc2midi plays from tonvelt's
MIDI output must sound within 1 cent of those it plays from the plain ABC tune itself, note by note:
the key signatures, the accidentals carried through the bar and the octaves are read as abc2midi
reads them. abc2midi plays no microtonal accidental of a key signature (K:D exp _/e _B plays E
natural), which brevolt reads as a reader does: a tune of its own checks those notes against the
steps of 24-EDO. Exit 77 when abcm2ps, abc2midi or midicsv is missing.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

TOLERANCE = 1.0  # cents
TUNES = {"maqam/bayati.abc": "arabic-24.txt", "dastgah/shur.abc": "persian-koron.txt"}


def played(mid, tmp):
    return [cs.sounding_frequency(key, bend) for key, bend in cs.midi_notes(mid, tmp)]


def check(brevolt, exe, source_dir, tune, tuning, tmp):
    """Returns the number of notes compared and the largest difference in cents."""
    with open(os.path.join(source_dir, "examples", tune), encoding="ascii") as f:
        text = f.read()
    cs.write(os.path.join(tmp, "tune.abc"), text)
    with open(os.path.join(source_dir, "tunings", tuning), encoding="ascii") as f:
        cs.write(os.path.join(tmp, "tuning.txt"), f.read())
    with open(os.path.join(tmp, "tune.abc"), encoding="ascii") as f:
        r = cs.subprocess.run([brevolt], stdin=f, capture_output=True, text=True, cwd=tmp)
    if r.returncode != 0:
        raise cs.Failure("brevolt: status %d\n%s" % (r.returncode, r.stderr))
    cs.write(os.path.join(tmp, "tune.abp"), r.stdout)
    for target in ("-P", "-M"):
        err = cs.run_tonvelt(exe, ["-ituning.txt", target + "tune.abp", "-o" + target[1] + ".abc"], tmp)
        if "match" in err and "no definition" in err:
            raise cs.Failure("tonvelt %s: references the tuning does not define\n%s" % (target, err))
    r = cs.run(["abcm2ps", "-O", "P.ps", "P.abc"], tmp)
    problems = [ln for ln in (r.stdout + r.stderr).splitlines() if re.search(r"error|warning", ln, re.I)
                and not re.search(r"Line (under|over)full", ln)]
    if r.returncode != 0 or problems:
        raise cs.Failure("abcm2ps: status %d\n%s" % (r.returncode, "\n".join(problems[:10])))
    want = played(cs.abc2midi("tune.abc", tmp), tmp)
    got = played(cs.abc2midi("M.abc", tmp), tmp)
    if len(got) != len(want) or not want:
        raise cs.Failure("%d notes played from the tune, %d through brevolt and tonvelt" % (len(want), len(got)))
    errors = [abs(cs.cents(g / w)) for g, w in zip(got, want)]
    wrong = ["note %d: %+.2f cents" % (i + 1, e) for i, e in enumerate(errors) if e > TOLERANCE]
    if wrong:
        raise cs.Failure("%d notes differ:\n%s" % (len(wrong), "\n".join(wrong[:10])))
    return len(want), max(errors)


# A microtonal key signature: its half-flat holds for E in every octave, its flat for B.
SIGNATURE_TUNE = "X:1\nM:4/4\nL:1/4\nK:D exp _/e _B\nE e B b =E e|\n"
SIGNATURE_STEPS = [7, 31, 20, 44, 8, 31]  # quarter tones above middle C


def check_signature(brevolt, exe, source_dir, tmp):
    with open(os.path.join(source_dir, "tunings", "arabic-24.txt"), encoding="ascii") as f:
        cs.write(os.path.join(tmp, "tuning.txt"), f.read())
    r = cs.subprocess.run([brevolt], input=SIGNATURE_TUNE, capture_output=True, text=True, cwd=tmp)
    cs.write(os.path.join(tmp, "sig.abp"), r.stdout)
    cs.run_tonvelt(exe, ["-ituning.txt", "-Msig.abp", "-osig.abc"], tmp)
    got = played(cs.abc2midi("sig.abc", tmp), tmp)
    want = [cs.MIDDLE_C * 2 ** (step / 24) for step in SIGNATURE_STEPS]
    errors = [abs(cs.cents(g / w)) for g, w in zip(got, want)]
    if len(got) != len(want) or max(errors) > TOLERANCE:
        raise cs.Failure("the key signature K:D exp _/e _B: %s cents off in %s" % (
            ["%.1f" % e for e in errors], r.stdout.splitlines()[-1]))


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    brevolt, exe, source_dir = (os.path.abspath(a) for a in argv[1:4])
    cs.require("abcm2ps", "abc2midi", "midicsv")
    for tune, tuning in TUNES.items():
        with tempfile.TemporaryDirectory() as tmp:
            try:
                n, worst = check(brevolt, exe, source_dir, tune, tuning, tmp)
            except cs.Failure as e:
                print("%s with %s: %s" % (tune, tuning, e))
                return 1
        print("%s with %s: %d notes, each within %.4f cents of the plain tune (limit %.1f)" % (
            tune, tuning, n, worst, TOLERANCE))
    with tempfile.TemporaryDirectory() as tmp:
        try:
            check_signature(brevolt, exe, source_dir, tmp)
        except cs.Failure as e:
            print(e)
            return 1
    print("a microtonal key signature read by brevolt plays at the steps of 24-EDO")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
