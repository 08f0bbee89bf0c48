#!/usr/bin/env python3
"""The example examples/spelling: one tuning file whose FOR_PS block prints every name in the spelling
of its column 2, while MIDI plays the tuned pitch.

For PostScript every macro reference of the tune must read, to a reader who follows the bar
(abc_reader), as the ABC note of column 2 (accidental and letter as written, in the octave of the
reference), with no sign where the bar already gives it (showacc: changes), and abcm2ps and
Ghostscript must typeset it without a message. For MIDI abc2midi must play every note within 1 cent of its degree of
the equal temperament that the tuning file names.

Usage: own_spelling.py TONVELT SOURCE_DIR

Exit 77 when abcm2ps, gs, abc2midi or midicsv is missing.
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import abc_reader  # noqa: E402
import consumers as cs  # noqa: E402

TOLERANCE = 1.0  # cents
NOTE = re.compile(r"(\^\^|__|\^|_|=)?([A-Ga-g])([',]*)")


def read_tuning(path):
    """The number of equal steps and, per name of column 1, its degree and its spelling (column 2)."""
    size, names = None, {}
    degree = 0
    with open(path) as f:
        for line in f:
            line = line.split("{")[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0].endswith(":"):
                if words[0] == "equaltemp:":
                    size = int(words[1])
                continue
            names[words[1]] = (degree, words[2])
            degree += 1
    return size, names


def references(path):
    """The macro references of the tune body, as (name, periods up or down)."""
    refs = []
    with open(path) as f:
        body = f.read().split("\nK:", 1)[1].split("\n", 1)[1]
    for ref in re.findall(r"\[([^\]:]+)\]", body):
        name = ref.rstrip("',")
        refs.append((name, ref.count("'") - ref.count(",")))
    return refs


def printed(spelling, period):
    """The ABC note of a spelling (accidental and upper-case letter) moved by whole periods."""
    m = NOTE.fullmatch(spelling)
    accidental, letter = m.group(1) or "", m.group(2).upper()
    if period >= 1:
        return accidental + letter.lower() + "'" * (period - 1)
    return accidental + letter + "," * -period


def body_notes(abc):
    """The notes of the tune body of an ABC file, as written."""
    body = abc.split("\nK:", 1)[1].split("\n", 1)[1]
    body = "\n".join(ln for ln in body.splitlines() if not ln.startswith(("%", "#")))
    return [m.group(0) for m in NOTE.finditer(body)]


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    exe, example = os.path.abspath(argv[1]), os.path.join(os.path.abspath(argv[2]), "examples", "spelling")
    cs.require("abcm2ps", "gs", "abc2midi", "midicsv")
    start = time.monotonic()
    size, names = read_tuning(os.path.join(example, "tuning.txt"))
    refs = references(os.path.join(example, "tune.abp"))
    try:
        if not size or not refs:
            raise cs.Failure("the example holds no equaltemp: or no references")
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("tuning.txt", "tune.abp"):
                shutil.copy(os.path.join(example, name), tmp)

            cs.run_tonvelt(exe, ["-ituning.txt", "-Ptune.abp", "-oscore.abc"], tmp)
            with open(os.path.join(tmp, "score.abc")) as f:
                score = f.read()
            got = body_notes(score)
            want = [printed(names[n][1], p) for n, p in refs]
            read = abc_reader.read_notes(score)
            wanted = [abc_reader.read_notes("X:1\nK:C\n%s\n" % w)[0] for w in want]
            if len(read) != len(want) or any((r.letter, r.octave, r.played) != (w.letter, w.octave, w.value)
                                             for r, w in zip(read, wanted)):
                raise cs.Failure("PostScript spelling:\n  got  %s\n  want %s" % (" ".join(got), " ".join(want)))
            redundant = [g for g, r in zip(got, read) if r.certain and r.value == r.carried]
            if redundant:
                raise cs.Failure("signs that the bar already gives: %s" % " ".join(redundant))
            r = cs.run(["abcm2ps", "-q", "score.abc", "-O", "score.ps"], tmp)
            if r.returncode != 0 or r.stderr.strip():
                raise cs.Failure("abcm2ps: status %d\n%s" % (r.returncode, r.stderr))
            r = cs.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r50",
                        "-sOutputFile=score.png", "score.ps"], tmp)
            if r.returncode != 0 or r.stderr.strip() or r.stdout.strip():
                raise cs.Failure("gs: status %d\n%s%s" % (r.returncode, r.stdout, r.stderr))

            cs.run_tonvelt(exe, ["-ituning.txt", "-Mtune.abp", "-omidi.abc"], tmp)
            played = cs.midi_notes(cs.abc2midi("midi.abc", tmp), tmp)
            if len(played) != len(refs):
                raise cs.Failure("%d notes played, %d written" % (len(played), len(refs)))
            worst = 0.0
            for (name, period), (key, bend) in zip(refs, played):
                want_f = cs.MIDDLE_C * 2 ** ((names[name][0] + period * size) / size)
                error = cs.cents(cs.sounding_frequency(key, bend) / want_f)
                worst = max(worst, abs(error))
                if abs(error) > TOLERANCE:
                    raise cs.Failure("MIDI: %s%s sounds %+.2f cents from degree %d of %d" %
                                     (name, "'" * period if period > 0 else "," * -period, error,
                                      names[name][0], size))
    except cs.Failure as e:
        print("own spelling: %s" % e)
        return 1
    print("own spelling: %d notes printed as spelt, played within %.4f cents (limit %.1f) in %.2f s" %
          (len(refs), worst, TOLERANCE, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
