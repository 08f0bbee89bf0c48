#!/usr/bin/env python3
"""Reads the makam, maqam and dastgah examples as a reader of the printed score reads them.

Usage: maqam_examples.py TONVELT BREVOLT SOURCE_DIR

Each example is preprocessed for PostScript with its shipped tuning (the plain ABC tunes through
brevolt first), and the score is read note by note as its reader reads it: the key signature of K:
(with exp, only the accidentals it lists), and an accidental carried to the end of the bar for its
letter and octave. Every note must stand on the letter and octave of its name and read with the
accidental of its name (for the plain tunes: as the plain tune itself reads), and no note may carry
a sign that the key and the bar give it already. abcm2ps must typeset each score without an error
and draw a key signature with microtonal accidentals with the procedures of the font block. For
MIDI, every note of an abp example, with or without its signature, must sound within 1 cent of its
name's pitch (abc2midi, midicsv). Last, the manual's tunings of their own: a copy of arabic-24.txt
with the line of Ed moved as the manual shows it (a line it shows as it stands in the tuning) plays
[Ed] at the new pitch in every octave and Fdb at its old one; a copy of turkish-aeu.txt with Bb1 at
the manual's cents likewise. Exit 77 when abcm2ps, abc2midi or midicsv is missing.
"""
import os
import re
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402
import maqam_tunings as mt  # noqa: E402

# Example (in examples/), shipped tuning; the .abc ones are plain ABC that brevolt reads first.
EXAMPLES = [
    ("makam/tune.abp", "turkish-aeu"), ("makam/signature.abp", "turkish-aeu"),
    ("maqam/tune.abp", "arabic-24"), ("maqam/signature.abp", "arabic-24"), ("maqam/bayati.abc", "arabic-24"),
    ("dastgah/tune.abp", "persian-koron"), ("dastgah/signature.abp", "persian-koron"),
    ("dastgah/shur.abc", "persian-koron"),
]

TOLERANCE = 1.0  # cents
SIGN = r"\^\^|__|=|[_^](?:\d*/\d*|\d+)?"
TOKEN = re.compile(r'"[^"]*"|!.*?!|(?P<sign>%s)?(?P<letter>[A-Ga-g])(?P<marks>[\',]*)|(?P<bar>\|)' % SIGN)
SHARPS, FLATS = "FCGDAEB", "BEADGCF"
# Sharps (positive) or flats (negative) of the major keys; a minor key has those of its relative major.
MAJOR = {"C": 0, "G": 1, "D": 2, "A": 3, "E": 4, "B": 5, "F#": 6, "C#": 7,
         "F": -1, "Bb": -2, "Eb": -3, "Ab": -4, "Db": -5, "Gb": -6, "Cb": -7}
MINOR = {"A": 0, "E": 1, "B": 2, "F#": 3, "C#": 4, "G#": 5, "D#": 6, "A#": 7,
         "D": -1, "G": -2, "C": -3, "F": -4, "Bb": -5, "Eb": -6, "Ab": -7}


def value(sign):
    """The alteration of an ABC accidental in semitones (a fraction as written: ^12/53 is 12/53)."""
    if sign in ("^^", "__"):
        return Fraction(2 if sign == "^^" else -2)
    if sign == "=":
        return Fraction(0)
    m = re.fullmatch(r"([_^])(\d*)(/?)(\d*)", sign)
    amount = Fraction(int(m.group(2) or 1), int(m.group(4) or 2) if m.group(3) else 1)
    return amount if m.group(1) == "^" else -amount


def key_signature(field):
    """The alteration of each letter that a K: field gives, and its microtonal accidentals as
    written (sign, letter)."""
    words = field.split()
    m = re.match(r"([A-G][#b]?)(m(?:in(?:or)?)?(?![a-z])|maj(?:or)?)?", words[0]) if words else None
    if not m:
        raise cs.Failure("a key that this check does not read: K:%s" % field)
    count = (MINOR if m.group(2) and m.group(2).startswith("m") else MAJOR)[m.group(1)]
    held = {letter: Fraction(0) for letter in "CDEFGAB"}
    explicit = [w for w in words[1:] if w != "exp"]
    if "exp" not in words[1:]:
        for letter in (SHARPS[:count] if count > 0 else FLATS[:-count]):
            held[letter] = Fraction(1 if count > 0 else -1)
    written = []
    for w in explicit:
        a = re.fullmatch(r"(%s)([A-Ga-g])" % SIGN, w)
        if not a:
            raise cs.Failure("a key signature that this check does not read: K:%s" % field)
        held[a.group(2).upper()] = value(a.group(1))
        written.append((a.group(1), a.group(2)))
    return held, written


def read_score(text):
    """(letter, octave, alteration, sign written or None, alteration the reader held before the
    note) of every note of the tunes in an ABC text, read as its reader reads it, and the
    accidentals of its key signatures that hold a microtonal one."""
    notes, signatures, key, bar, carried = [], [], None, 0, {}
    for line in text.splitlines():
        if line.startswith("%") or line.startswith("#"):
            continue
        field = re.match(r"^([A-Za-z]):(.*)$", line)
        if field:
            if field.group(1) == "X":
                key = None
            elif field.group(1) == "K":
                key, written = key_signature(field.group(2).strip())
                if any("/" in sign for sign, _ in written):
                    signatures.append(written)
                carried = {}
            continue
        if key is None:
            continue
        for m in TOKEN.finditer(line):
            if m.group("bar"):
                bar, carried = bar + 1, {}
            elif m.group("letter"):
                letter, marks, sign = m.group("letter"), m.group("marks"), m.group("sign")
                octave = (0 if letter.isupper() else 1) + marks.count("'") - marks.count(",")
                letter = letter.upper()
                before = carried.get((letter, octave), key[letter])
                held = carried[(letter, octave)] = value(sign) if sign else before
                notes.append((letter, octave, held, sign, before))
    return notes, signatures


def named_notes(abp, tuning):
    """(letter, octave, alteration) of every reference of an abp file of one of the tunings, and
    the pitch of each in cents above middle C."""
    signs, pitches = {}, {}
    for line in tuning.splitlines():
        cols = line.split()
        if len(cols) > 2 and re.fullmatch(r"-?\d+\.\d+", cols[0]):
            name = cols[1].rstrip("',")
            note = re.match(r"(%s)?[A-G]" % SIGN, cols[2])
            signs[name] = value(note.group(1)) if note.group(1) else Fraction(0)
            # The line's name carries the octave marks that put it in the period of its pitch.
            pitches[name] = float(cols[0]) - 1200 * (cols[1].count("'") - cols[1].count(","))
    out, cents = [], []
    for line in abp.splitlines():
        if line.startswith("%"):
            continue
        for ref in re.findall(r"\[([A-G][^\]',]*)([',]*)\]", line):
            name, marks = ref
            if name not in signs:
                raise cs.Failure("[%s%s] is no name of the tuning" % (name, marks))
            octave = marks.count("'") - marks.count(",")
            out.append((name[0], octave, signs[name]))
            cents.append(pitches[name] + 1200 * octave)
    return out, cents


def check(example, tuning_name, exe, brevolt, source_dir, tmp):
    """Returns the number of notes read and whether they were played."""
    with open(os.path.join(source_dir, "examples", example), encoding="latin-1") as f:
        source = f.read()
    with open(os.path.join(source_dir, "tunings", tuning_name + ".txt"), encoding="ascii") as f:
        tuning = f.read()
    cs.write(os.path.join(tmp, "tuning.txt"), tuning)
    if example.endswith(".abc"):
        r = cs.subprocess.run([brevolt], input=source, capture_output=True, text=True, cwd=tmp)
        if r.returncode != 0:
            raise cs.Failure("brevolt: status %d\n%s" % (r.returncode, r.stderr))
        cs.write(os.path.join(tmp, "tune.abp"), r.stdout)
        wanted, cents = [note[:3] for note in read_score(source)[0]], None
    else:
        cs.write(os.path.join(tmp, "tune.abp"), source)
        wanted, cents = named_notes(source, tuning)
    cs.run_tonvelt(exe, ["-ituning.txt", "-Ptune.abp", "-ops.abc"], tmp)
    with open(os.path.join(tmp, "ps.abc"), encoding="latin-1") as f:
        text = f.read()
    notes, signatures = read_score(text)
    if len(notes) != len(wanted) or not notes:
        raise cs.Failure("%d notes printed, %d written" % (len(notes), len(wanted)))
    wrong = []
    for i, ((letter, octave, alteration, sign, before), want) in enumerate(zip(notes, wanted)):
        if (letter, octave, alteration) != want:
            wrong.append("note %d, %s%s: reads %s%+d %s, not %s%+d %s" % (
                i + 1, sign or "", letter, letter, octave, alteration, want[0], want[1], want[2]))
        elif sign and value(sign) == before:
            # A sign only where the reader would otherwise read another alteration.
            wrong.append("note %d: %s%s, a sign that the key and the bar give already" % (i + 1, sign, letter))
    if wrong:
        raise cs.Failure("%d notes read otherwise than written:\n%s" % (len(wrong), "\n".join(wrong[:10])))
    r = cs.run(["abcm2ps", "-O", "ps.ps", "ps.abc"], tmp)
    out = r.stdout + r.stderr
    problems = [ln for ln in out.splitlines() if re.search(r"error|warning", ln, re.I) and
                not re.search(r"Line (under|over)full", ln)]
    if r.returncode != 0 or problems:
        raise cs.Failure("abcm2ps: status %d\n%s" % (r.returncode, "\n".join(problems[:10]) or out[-1500:]))
    # abcm2ps draws a key signature on one line of PostScript, its accidentals in their order.
    procs = mt.glyph_procedures(text)[1]
    with open(os.path.join(tmp, "ps.ps"), encoding="latin-1") as f:
        lines = [re.findall(r" ((?:sh|ft)\d+)\b", " " + line) for line in f]
    for key in signatures:
        calls = []
        for sign, letter in key:
            m = re.fullmatch(r"([_^])(\d+)/(\d+)", sign)
            calls.append("%s%d" % ("sh" if m.group(1) == "^" else "ft",
                                   (int(m.group(2)) - 1) * 256 + int(m.group(3)) - 1))
        if any(c not in procs for c in calls) or calls not in lines:
            raise cs.Failure("the key signature %s is not drawn with the font's %s" % (
                " ".join(s + letter for s, letter in key), " ".join(calls)))
    if cents:
        # The same tune for MIDI, the key signature's line with it: each note at its name's pitch.
        cs.run_tonvelt(exe, ["-ituning.txt", "-Mtune.abp", "-omidi.abc"], tmp)
        played = cs.midi_notes(cs.abc2midi("midi.abc", tmp), tmp)
        errors = [cs.cents(cs.sounding_frequency(key, bend) / cs.MIDDLE_C) - c for (key, bend), c in zip(played, cents)]
        if len(played) != len(cents) or max(abs(e) for e in errors) > TOLERANCE:
            raise cs.Failure("%d notes played, %d written; off by %s cents" % (
                len(played), len(cents), " ".join("%.1f" % e for e in errors if abs(e) > TOLERANCE)))
    return len(notes), bool(cents)


def own_tunings(exe, source_dir, tmp):
    """The manual's tunings of one's own, played; returns the number of notes checked."""
    with open(os.path.join(source_dir, "doc", "tonvelt.txt"), encoding="utf-8") as f:
        manual = f.read()
    shown = re.findall(r"^ {4}(\d+\.\d+ +Ed +_12/24E .*)$", manual, re.M)
    bb1 = re.search(r"line of Bb1 at (\d+\.\d+) cents", manual.replace("\n", " "))
    if len(shown) != 2 or not bb1:
        raise cs.Failure("the manual shows no line of Ed moved, or no Bb1 moved")
    cases = [  # tuning, the line as it stands, the moved line, tune, cents wanted
        ("arabic-24", shown[0], shown[1], "[Ed,] [Ed] [Ed'] [Fdb] [Dn]",
         [float(shown[1].split()[0]) + 1200 * o for o in (-1, 0, 1)] + [350.0, 200.0])]
    with open(os.path.join(source_dir, "tunings", "turkish-aeu.txt"), encoding="ascii") as f:
        line = next(ln for ln in f.read().splitlines() if ln.split()[1:2] == ["Bb1"])
    cases.append(("turkish-aeu", line, line.replace(line.split()[0], bb1.group(1), 1), "[Bb1] [Bb1'] [A#8]",
                  [float(bb1.group(1)), float(bb1.group(1)) + 1200, float(line.split()[0])]))
    count = 0
    for name, old, new, body, wanted in cases:
        with open(os.path.join(source_dir, "tunings", name + ".txt"), encoding="ascii") as f:
            tuning = f.read()
        if old + "\n" not in tuning:
            raise cs.Failure("the manual's line '%s' is no line of %s.txt" % (old, name))
        cs.write(os.path.join(tmp, "own.txt"), tuning.replace(old + "\n", new + "\n"))
        cs.write(os.path.join(tmp, "own.abp"), "X:1\nM:4/4\nL:1/4\nK:C\n%s |]\n" % body)
        cs.run_tonvelt(exe, ["-iown.txt", "-Mown.abp", "-oown.abc"], tmp)
        played = cs.midi_notes(cs.abc2midi("own.abc", tmp), tmp)
        got = [cs.cents(cs.sounding_frequency(key, bend) / cs.MIDDLE_C) for key, bend in played]
        if len(got) != len(wanted) or any(abs(g - w) > TOLERANCE for g, w in zip(got, wanted)):
            raise cs.Failure("%s moved: %s plays at %s cents, not %s" % (
                name, body, " ".join("%.1f" % g for g in got), " ".join("%.1f" % w for w in wanted)))
        count += len(got)
    return count


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    exe, brevolt, source_dir = (os.path.abspath(a) for a in argv[1:4])
    cs.require("abcm2ps", "abc2midi", "midicsv")
    for example, tuning in EXAMPLES:
        with tempfile.TemporaryDirectory() as tmp:
            try:
                n, played = check(example, tuning, exe, brevolt, source_dir, tmp)
            except cs.Failure as e:
                print("%s with %s: %s" % (example, tuning, e))
                return 1
        print("%s with %s: %d notes read as written, each sign where the key and the bar need it%s" % (
            example, tuning, n, ", played at their pitches" if played else ""))
    with tempfile.TemporaryDirectory() as tmp:
        try:
            n = own_tunings(exe, source_dir, tmp)
        except cs.Failure as e:
            print("the manual's tunings of one's own: %s" % e)
            return 1
    print("the manual's tunings of one's own: %d notes at the pitches the manual gives" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
