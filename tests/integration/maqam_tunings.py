#!/usr/bin/env python3
"""Checks a shipped tuning of the makam, maqam and dastgah traditions with the real consumers.

Usage: maqam_tunings.py TONVELT SOURCE_DIR TUNING   (TUNING: turkish-aeu, arabic-24 or persian-koron)

tonvelt writes the tuning's test file, which holds every name over the tuning's range, and then
  - preprocesses it for PostScript, twice: with showacc: every each note must stand on its name's
    letter and octave with the accidental of its name (a natural with its natural sign), the font
    block must draw that accidental with the glyph the tradition uses for it (by its SMuFL name),
    abcm2ps must typeset the score without an error, calling the accidental procedures note by note
    in the same order, and Ghostscript must draw every page; with showacc: changes, as the tuning
    ships, the same holds for the notes that carry a sign, and a note carries one exactly where a
    reader who follows the key (K:C) and the bar would otherwise read another accidental;
  - preprocesses it for MIDI: abc2midi plays it, midicsv reads every note back, and each one must
    sound within 1 cent of its step in the equal division (C at middle C).
The facts of each tradition (its steps, names and glyphs) are written out below, apart from the
generator that makes the tunings. Exit 77 when abcm2ps, gs, abc2midi or midicsv is missing.
"""
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402
import shipped_tunings as st  # noqa: E402

TOLERANCE = 1.0  # cents

# The line of the test file that loads the Sagittal font from its format file; the tunings with
# brevolt's names (Sagittal pitches) get it, and their PostScript output, drawn by the font Maqam,
# must leave it out.
FORMAT_LINE = re.compile(r"^%%format sagittal\.fmt\s*$", re.M)

# Size of the division, steps of the natural letters, and each accidental's name, steps and glyph.
TRADITIONS = {
    "turkish-aeu": (53, (0, 9, 18, 22, 31, 40, 49), {
        "b1": (-1, "accidentalKomaFlat"), "b4": (-4, "accidentalBakiyeFlat"),
        "b5": (-5, "accidentalKucukMucennebFlat"), "b8": (-8, "accidentalBuyukMucennebFlat"),
        "#1": (1, "accidentalKomaSharp"), "#4": (4, "accidentalBakiyeSharp"),
        "#5": (5, "accidentalKucukMucennebSharp"), "#8": (8, "accidentalBuyukMucennebSharp")}),
    "arabic-24": (24, (0, 4, 8, 10, 14, 18, 22), {
        "d": (-1, "accidentalQuarterToneFlatStein"), "b": (-2, "accidentalFlatArabic"),
        "db": (-3, "accidentalThreeQuarterTonesFlatZimmermann"), "+": (1, "accidentalQuarterToneSharpStein"),
        "#": (2, "accidentalSharpArabic"), "#+": (3, "accidentalThreeQuarterTonesSharpStein")},
        {"v": "d", "vb": "db", "b": "b", "^": "+", "#": "#", "^#": "#+"}),
    "persian-koron": (24, (0, 4, 8, 10, 14, 18, 22), {
        "k": (-1, "accidentalKoron"), "b": (-2, "accidentalFlat"), "s": (1, "accidentalSori"),
        "#": (2, "accidentalSharp")},
        {"v": "k", "b": "b", "^": "s", "#": "#"}),
}
# The natural sign, in the tradition's names and in brevolt's.
NATURAL = (0, "=")
NAME = re.compile(r"^(:?)([A-G])([^',`]*)([',`]*)$")


def read_name(tradition, label):
    """Letter, accidental (steps, glyph, or "=" for the natural sign, None for no sign) and octave
    of a name: of the tradition's own (Bb1, Ed', Cn) or one of brevolt's references as tonvelt
    writes them (Ev, :Ev, Ce, :Ce, Cv`); None for a name of no such form."""
    m = NAME.match(label)
    if not m:
        return None
    hidden, letter, accidental, marks = m.groups()
    brevolt = tradition[3] if len(tradition) > 3 else {}
    if hidden or "`" in marks or (accidental not in tradition[2] and accidental not in ("", "n")):
        # One of brevolt's: a hidden natural is no sign at all, a visible one the natural sign.
        if accidental == "e":
            sign = (0, None) if hidden else NATURAL
        elif accidental in brevolt:
            sign = tradition[2][brevolt[accidental]]
        else:
            return None
    else:
        sign = NATURAL if accidental == "n" else tradition[2].get(accidental, (0, None))
    octave = marks.count("'") + marks.count("`") - marks.count(",")
    return letter, sign, octave


def abc_letter(letter, octave):
    """The ABC note letter with octave marks for a letter in an octave (0 the one of middle C)."""
    if octave <= 0:
        return letter + "," * -octave
    return letter.lower() + "'" * (octave - 1)


def glyph_procedures(text):
    """The font's glyph names by character code and its accidental procedures by the code they
    draw, read from the font block in the PostScript output."""
    names = {int(c): n for c, n in re.findall(r"^%%dup (\d+)/(\w+) put", text, re.M)}
    procs = {p: int(c) for p, c in re.findall(r"^%%/((?:sh|ft)\d+)\{(\d+) maqc\}!", text, re.M)}
    return names, procs


def written_notes(text):
    """(label, note, bar) of every note line of the PostScript test file, the bars counted by the
    test file's bar lines."""
    out, bar = [], 0
    for m in re.finditer(r'^(?:"\^;\^;\^((?:[^"\\]|\\.)*)"\t(\S*)|(\|))$', text, re.M):
        if m.group(3):
            bar += 1
            continue
        label = m.group(1)[:-1] if m.group(1).endswith("\\\\ ") else m.group(1)
        out.append((re.sub(r"\\(.)", r"\1", label), m.group(2), bar))
    return out


def check_ps(tradition, notes, tmp, exe, changes):
    """Every note on its letter with its glyph, its sign written always or, with changes, where the
    key and the bar do not give it; returns the number of pages."""
    cs.run_tonvelt(exe, ["-i%s" % ("tuning.txt" if changes else "every.txt"), "-Ptest.abp", "-ops.abc"], tmp)
    with open(os.path.join(tmp, "ps.abc"), encoding="latin-1") as f:
        text = f.read()
    if FORMAT_LINE.search(text):
        raise cs.Failure("the PostScript output reads sagittal.fmt, which no note of it needs")
    names, procs = glyph_procedures(text)
    written = written_notes(text)
    if [label for label, _, _ in written] != [label for label, _ in notes]:
        raise cs.Failure("the PostScript test file names other notes than the tuning")
    wrong, calls, carried = [], [], {}
    for label, note, bar in written:
        letter, (steps, glyph), octave = read_name(tradition, label)
        m = re.match(r"^(=|[_^](\d+)/(\d+))?(.*)$", note)
        sign, letters = m.group(1), m.group(4)
        # The accidental that the reader carries for this letter and octave: the bar's, else the
        # key's, which in K:C is the natural.
        held = carried.get((bar, letter, octave), "=")
        if sign:
            carried[(bar, letter, octave)] = sign
        if glyph in ("=", None):
            if (sign or "") != ("=" if not changes or held != "=" else ""):
                wrong.append("%s: %s, %s" % (label, note, "not the letter with a natural sign" if not changes
                                             else "a natural sign that the key and the bar give" if sign
                                             else "no natural sign where the bar holds %s" % held))
            elif letters != abc_letter(letter, octave):
                wrong.append("%s: %s, not on its letter" % (label, note))
            continue
        if not sign or sign == "=":
            # Only a note whose sign the bar holds already is written without it.
            if not changes or sign or held == "=" or letters != abc_letter(letter, octave):
                wrong.append("%s: %s, without its sign where the bar holds %s" % (label, note, held))
            continue
        proc = "%s%d" % ("sh" if sign[0] == "^" else "ft", (int(m.group(2)) - 1) * 256 + int(m.group(3)) - 1)
        drawn = names.get(procs.get(proc))
        if letters != abc_letter(letter, octave) or drawn != glyph:
            wrong.append("%s: %s, drawn with %s" % (label, note, drawn))
        elif changes and sign == held:
            wrong.append("%s: %s, a sign that the bar holds already" % (label, note))
        calls.append(proc)
    if wrong:
        raise cs.Failure("%d notes not on their letter or glyph (showacc: %s):\n%s" % (
            len(wrong), "changes" if changes else "every", "\n".join(wrong[:10])))
    r = cs.run(["abcm2ps", "-O", "ps.ps", "ps.abc"], tmp)
    out = r.stdout + r.stderr
    problems = [ln for ln in out.splitlines() if re.search(r"error|warning", ln, re.I) and
                not re.search(r"Line (under|over)full", ln)]
    m = re.search(r"Output written on \S+ \((\d+) page", out)
    if r.returncode != 0 or problems or not m:
        raise cs.Failure("abcm2ps: status %d\n%s" % (r.returncode, "\n".join(problems[:10]) or out[-1500:]))
    with open(os.path.join(tmp, "ps.ps"), encoding="latin-1") as f:
        drawn = [p for p in re.findall(r" ((?:sh|ft)\d+)\b", f.read()) if p in procs]
    if drawn != calls:
        raise cs.Failure("abcm2ps calls %d accidental procedures, %d notes carry one (first apart: %s)" % (
            len(drawn), len(calls), next((i for i, (a, b) in enumerate(zip(drawn, calls)) if a != b), "-")))
    pages = int(m.group(1))
    r = cs.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", "ps.ps"], tmp)
    boxes = re.findall(r"^%%BoundingBox: (-?\d+) (-?\d+) (-?\d+) (-?\d+)", r.stdout + r.stderr, re.M)
    if r.returncode != 0 or "Error" in r.stdout + r.stderr or len(boxes) != pages:
        raise cs.Failure("Ghostscript: status %d, %d of %d pages drawn\n%s" % (
            r.returncode, len(boxes), pages, (r.stdout + r.stderr)[:1500]))
    return pages


def check_midi(tradition, notes, tmp, exe):
    """Every note at its step of the division; returns the largest error in cents."""
    size, letters = tradition[:2]
    cs.run_tonvelt(exe, ["-ituning.txt", "-Mtest.abp", "-omidi.abc"], tmp)
    played = cs.midi_notes(cs.abc2midi("midi.abc", tmp), tmp)
    if len(played) != len(notes):
        raise cs.Failure("%d notes played, %d written" % (len(played), len(notes)))
    worst, wrong = 0.0, []
    for (label, _), (key, bend) in zip(notes, played):
        letter, (steps, _), octave = read_name(tradition, label)
        step = letters["CDEFGAB".index(letter)] + steps + size * octave
        error = cs.cents(cs.sounding_frequency(key, bend) / (cs.MIDDLE_C * 2 ** (step / size)))
        worst = max(worst, abs(error))
        if abs(error) > TOLERANCE:
            wrong.append("%s (step %d): %+.3f cents" % (label, step, error))
    if wrong:
        raise cs.Failure("%d notes out of tune:\n%s" % (len(wrong), "\n".join(wrong[:10])))
    return worst


def main(argv):
    if len(argv) != 4 or argv[3] not in TRADITIONS:
        raise SystemExit(__doc__)
    exe, source_dir, name = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    cs.require("abcm2ps", "gs", "abc2midi", "midicsv")
    start = time.monotonic()
    tradition = TRADITIONS[name]
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(source_dir, "tunings", name + ".txt"), encoding="ascii") as f:
            tuning = f.read()
        cs.write(os.path.join(tmp, "tuning.txt"), tuning)
        try:
            cs.run_tonvelt(exe, ["-ituning.txt", "-ttest.abp"], tmp)
            with open(os.path.join(tmp, "test.abp"), encoding="latin-1") as f:
                text = f.read()
            notes = st.test_file_notes(text)
            unknown = [label for label, _ in notes if not read_name(tradition, label)]
            spellings = {NAME.match(label).group(2, 3) for label, _ in notes
                         if not unknown and not re.search("[:`]", label)}
            spellings = {s for s in spellings if s[1] in tradition[2] or s[1] in ("", "n")}
            if unknown or len(spellings) != 7 * (len(tradition[2]) + 2):
                raise cs.Failure("names that are no spelling of the tradition: %s; %d spellings" % (
                    " ".join(unknown[:10]), len(spellings)))
            octaves = {read_name(tradition, label)[2] for label, _ in notes}
            if len(octaves) < 5:
                raise cs.Failure("names in %d octaves" % len(octaves))
            # The tuning ships with showacc: changes; a copy of it writes every sign.
            every, replaced = re.subn(r"^showacc: changes\b.*$", "showacc: every", tuning, flags=re.M)
            if replaced != 1:
                raise cs.Failure("the tuning writes no showacc: changes")
            cs.write(os.path.join(tmp, "every.txt"), every)
            pages = check_ps(tradition, notes, tmp, exe, False)
            check_ps(tradition, notes, tmp, exe, True)
            worst = check_midi(tradition, notes, tmp, exe)
        except cs.Failure as e:
            print("%s: %s" % (name, e))
            return 1
    print("%s: %d notes typeset on %d pages, each accidental with its glyph; played within %.4f cents "
          "(limit %.1f) in %.2f s" % (name, len(notes), pages, worst, TOLERANCE, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
