#!/usr/bin/env python3
"""Checks that tonvelt's MIDI output sounds in tune: the definitions and the preprocessed abp file go
through the real abc2midi, midicsv reads every note back (key and pitch bend), and each note must sound
within 1 cent of the frequency that the tuning defines for it.

Usage: pitch.py TONVELT CASE [SOURCE_DIR]

The expected frequencies are worked out here from the tunings' definitions (steps of an equal
division, a chain of fifths, the pitches of a Scala file, the ratios of the Sagittal symbols), with
degree 0 at middle C (261.6256 Hz) and the Sagittal nominal D at 293.6648 Hz. Exit 77 when abc2midi
or midicsv is missing, or when the case's Scala file is not found.
"""
import math
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

TOLERANCE = 1.0  # cents

# Sagittal symbols written in references, with the ratio each one stands for.
SYMBOLS = [("/|", 81, 80), ("\\!", 80, 81), ("|)", 64, 63), ("!)", 63, 64), ("/|\\", 33, 32),
           ("\\!/", 32, 33), ("(|(", 45, 44), (")|(", 896, 891), ("~|(", 4131, 4096), (")|)", 57, 56),
           ("/|~", 46, 45), ("//|", 6561, 6400), (")||(", 25, 24), ("/||\\", 2187, 2048),
           ("\\!!/", 2048, 2187), ("#", 2187, 2048), ("b", 2048, 2187), ("/X\\", 2187 ** 2, 2048 ** 2),
           ("bb", 2048 ** 2, 2187 ** 2)]
# Code forms of some of them, as written in ABC text: the ABC accidental, "/" and the symbol code.
CODES = [(168, 33, 32), (120, 32, 33), (154, 81, 80), (134, 80, 81), (156, 64, 63), (196, 2187, 2048)]

# Place of each nominal on the chain of fifths from D, and the octaves that bring it next to its
# 12-tone pitch relative to D (C is a tone below D, E a tone above, ...).
FIFTHS = {"F": (-3, 2), "C": (-2, 1), "G": (-1, 1), "D": (0, 0), "A": (1, 0), "E": (2, -1), "B": (3, -1)}


def scale_frequency(pitches, period, degree, base=cs.MIDDLE_C):
    """Frequency of a signed degree of a scale given by its pitches in cents (pitches[0] = 0) and its
    period in cents."""
    n, step = divmod(degree, len(pitches))
    return base * 2 ** ((pitches[step] + n * period) / 1200.0)


def equal(size, period=1200.0):
    return [i * period / size for i in range(size)], period


def meantone_chain(generator, size=12, below=3, period=1200.0):
    """A chain of size generators from below generators under the start, folded into the period."""
    return sorted(((k * generator) % period) for k in range(-below, size - below)), period


def read_scl(path):
    """Pitches and period of a Scala file: after the description and the count, one pitch per line,
    cents when written with a point, a ratio (or whole number) otherwise."""
    values = []
    with open(path, encoding="latin-1") as f:
        lines = [ln for ln in f.read().splitlines() if not ln.startswith("!")]
    for line in lines[2:]:
        word = line.split()[0] if line.split() else ""
        if not word:
            continue
        if "." in word:
            values.append(float(word))
        else:
            num, _, den = word.partition("/")
            values.append(cs.cents(int(num) / int(den or 1)))
    return [0.0] + values[:-1], values[-1]


def degree_notes(size, degrees, pitches, period):
    """Macro references of signed degrees with their expected frequencies."""
    return [("[%s]" % cs.degree_name(size, d), scale_frequency(pitches, period, d)) for d in degrees]


class Temperament:
    """How the Sagittal notation sounds in a tuning: the size of the fifth and of each prime."""

    def __init__(self, fifth, prime):
        self.fifth, self.prime = fifth, prime

    def symbol(self, num, den):
        return sum(e * self.prime(p) for p, e in cs.ratio_exponents(num, den).items())

    def pitch(self, nominal, num, den, octave):
        """Frequency of a nominal (upper case, octave 0 being the octave of middle C) altered by the
        ratio num/den, measured from D at its reference frequency."""
        place, octaves = FIFTHS[nominal]
        return cs.SAGITTAL_D * 2 ** ((place * self.fifth + 1200 * (octaves + octave) + self.symbol(num, den)) / 1200)


def pythagorean():
    """No temperament of the Sagittal symbols: pure ratios on a chain of pure fifths."""
    return Temperament(cs.cents(1.5), lambda p: cs.cents(p))


def patent(size):
    """An equal division of the octave: every prime is the nearest number of steps."""
    step = 1200.0 / size
    return Temperament(round(cs.cents(1.5) / step) * step, lambda p: round(cs.cents(p) / step) * step)


def meantone(fifth):
    """A linear temperament of fifths: the prime 3 is tempered with the fifth, other primes stay pure."""
    return Temperament(fifth, lambda p: fifth + 1200 if p == 3 else cs.cents(p))


def written(form, symbol, nominal):
    """A Sagittal reference in the given form. A note letter right after the nominal would make an
    ABC chord ([Gb]), so a flat written after its nominal is kept apart by a blank."""
    if symbol == "b":
        form = form.replace("{n}{s}", "{n} {s}")
    return form.format(s=symbol, n=nominal)


def sagittal_references(temperament, snap=None):
    """Sagittal macro references in the written orders, octaves and nominals, with their expected
    frequencies (moved to the nearest degree of the scale by snap, when given)."""
    forms = ["[{s}{n}5]", "[{n} {s}]", "[{s} {n}]", "[{s}{n}]", "[{n}{s}]"]
    octaves = {"[{s}{n}4]": -1, "[{s}{n}6]": 1, "[{n}{s}`]": 1, "[{n}{s},]": -1}
    snap = snap or (lambda f: f)
    notes = []
    for i, (sym, num, den) in enumerate(SYMBOLS):
        for j, nominal in enumerate("CDEFGAB"):
            notes.append((written(forms[(i + j) % len(forms)], sym, nominal),
                          snap(temperament.pitch(nominal, num, den, 0))))
        for form, octave in octaves.items():
            nominal = "CDEFGAB"[i % 7]
            notes.append((written(form, sym, nominal), snap(temperament.pitch(nominal, num, den, octave))))
    for nominal in "CDEFGAB":
        notes.append(("[%s]" % nominal, snap(temperament.pitch(nominal, 1, 1, 0))))
    return notes


def code_forms(temperament):
    """Code-form accidentals in ABC text (accidental, "/", symbol code, note) with their expected
    frequencies."""
    notes = []
    for code, num, den in CODES:
        for nominal, octave in (("D", 0), ("a", 1), ("G,", -1), ("F", 0)):
            accidental = "^" if code > 144 else "_"
            notes.append(("%s/%d%s" % (accidental, code, nominal),
                          temperament.pitch(nominal[0].upper(), num, den, octave)))
    return notes


def nearest_degree(size):
    """Moves a frequency to the nearest degree of an equal division of the octave; halfway between two
    degrees (within rounding) it goes to the upper one."""
    def snap(f):
        steps = size * math.log2(f / cs.MIDDLE_C)
        return cs.MIDDLE_C * 2 ** (math.floor(steps + 0.5 + 1e-9) / size)
    return snap


def equal_case(size, degrees, extra=""):
    pitches, period = equal(size)
    return ("equaltemp: %d\n%s" % (size, extra) + cs.scale_lines(size), [],
            degree_notes(size, degrees, pitches, period))


def case(name, source_dir):
    """(tonvelt input or None, extra command-line arguments, notes[, files to copy]) of a case; the abp
    file is made of the notes."""
    if name == "plain12":
        pitches, period = equal(12)
        return cs.scale_lines(12), [], degree_notes(12, range(-60, 68), pitches, period)
    if name == "edo12":
        return equal_case(12, range(-60, 68))
    if name == "edo19":
        return equal_case(19, range(-38, 57))
    if name == "edo31":
        return equal_case(31, range(-60, 68))
    if name == "edo72":
        return equal_case(72, list(range(-144, 144, 5)) + list(range(0, 72)), "range: -144 215\n")
    if name == "meantone":
        pitches, period = meantone_chain(696.578)
        return ("lineartemp: 12 2/1 696.578 3\n" + cs.scale_lines(12), [],
                degree_notes(12, range(-36, 48), pitches, period))
    if name in ("scala", "scala-example"):
        # The archive's file mixes cents and ratios and repeats at 3/1; the example ships with us.
        scl = (os.path.join(find_archive(source_dir), "scales", "mailing-lists", "bptemp.scl")
               if name == "scala" else os.path.join(source_dir, "examples", "scala", "just12.scl"))
        pitches, period = read_scl(scl)
        size = len(pitches)
        return ("inputscl: bptemp.scl\n" + cs.scale_lines(size), [],
                degree_notes(size, range(-size, 2 * size), pitches, period), {"bptemp.scl": scl})
    if name == "sagittal-easy":
        return None, ["-E"], sagittal_references(pythagorean()) + code_forms(pythagorean())
    if name == "sagittal-edo72":
        pitches, period = equal(72)
        notes = (degree_notes(72, range(-60, 68, 7), pitches, period) + sagittal_references(patent(72)) +
                 code_forms(patent(72)))
        return "equaltemp: 72\n" + cs.scale_lines(72), ["-S2"], notes
    if name == "sagittal-meantone":
        pitches, period = meantone_chain(696.578)
        notes = (degree_notes(12, range(0, 12), pitches, period) + sagittal_references(meantone(696.578)) +
                 code_forms(meantone(696.578)))
        return "lineartemp: 12 2/1 696.578 3\n" + cs.scale_lines(12), ["-S2"], notes
    if name == "sagittal-snap31":
        # Sagittal pitches of 72 equal steps, played on the nearest degree of 31 equal steps; code
        # forms are not moved to the scale.
        pitches, period = equal(31)
        notes = (degree_notes(31, range(-31, 62, 3), pitches, period) +
                 sagittal_references(patent(72), nearest_degree(31)) + code_forms(patent(72)))
        return "equaltemp: 31\nsagittalapprox: 72\n" + cs.scale_lines(31), ["-S2"], notes
    if name == "basefreq":
        # 31 equal steps with A (degree 23) at 440 Hz instead of C at 261.6256 Hz.
        pitches, period = equal(31)
        base = 440.0 / 2 ** (23 / 31)
        return ("equaltemp: 31\nbasefreq: 440 23\n" + cs.scale_lines(31), [],
                [("[%s]" % cs.degree_name(31, d), scale_frequency(pitches, period, d, base))
                 for d in range(-60, 68)])
    raise SystemExit("unknown case %s" % name)


def find_archive(source_dir):
    """The shared Scala archive beside the source tree (or beside the folder holding it)."""
    for candidate in ("../shared/scala-archive", "../../shared/scala-archive"):
        path = os.path.abspath(os.path.join(source_dir, candidate))
        if os.path.isdir(path):
            return path
    print("SKIP: no ../shared/scala-archive beside the source tree %s: this optional test needs that "
          "Scala archive (README.md, \"Skipped tests and the Scala archive\")" % source_dir)
    sys.exit(cs.SKIP)


def check(notes, played):
    """Compares the notes played with the expected ones; returns the largest error in cents."""
    if len(played) != len(notes):
        raise cs.Failure("%d notes played, %d written" % (len(played), len(notes)))
    errors, worst = [], 0.0
    for (ref, want), (key, bend) in zip(notes, played):
        got = cs.sounding_frequency(key, bend)
        error = cs.cents(got / want)
        worst = max(worst, abs(error))
        if abs(error) > TOLERANCE or not 0 <= bend <= 16383:
            errors.append("%s: expected %.4f Hz, key %d bend %d sounds %.4f Hz (%+.3f cents)" %
                          (ref, want, key, bend, got, error))
    if errors:
        raise cs.Failure("%d of %d notes out of tune:\n%s" % (len(errors), len(notes), "\n".join(errors[:20])))
    return worst


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    exe, name = os.path.abspath(argv[1]), argv[2]
    source_dir = argv[3] if len(argv) > 3 else os.path.join(os.path.dirname(__file__), "..", "..")
    cs.require("abc2midi", "midicsv")
    start = time.monotonic()
    tuning, args, notes, *files = case(name, source_dir)
    with tempfile.TemporaryDirectory() as tmp:
        for copy, original in (files[0] if files else {}).items():
            shutil.copy(original, os.path.join(tmp, copy))
        cs.write(os.path.join(tmp, "song.abp"), cs.tune("Pitch test " + name, [n for n, _ in notes]))
        if tuning is None:
            out = "EasyFile.abc"
            args = args + ["-psong.abp"]
        else:
            cs.write(os.path.join(tmp, "tuning.txt"), tuning)
            out = "song.abc"
            args = ["-ituning.txt", "-psong.abp", "-o" + out] + args
        try:
            cs.run_tonvelt(exe, args, tmp)
            played = cs.midi_notes(cs.abc2midi(out, tmp), tmp)
            worst = check(notes, played)
        except cs.Failure as e:
            print("%s: %s" % (name, e))
            return 1
    print("%s: %d notes within %.4f cents (limit %.1f) in %.2f s" %
          (name, len(notes), worst, TOLERANCE, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
