#!/usr/bin/env python3
"""Checks a shipped Sagittal tuning (tunings/edo<N>.txt) with the real consumers.

Usage: shipped_tunings.py TONVELT SOURCE_DIR EDO

tonvelt writes the tuning's test file, which holds every name of every degree over the tuning's
range, and then
  - preprocesses it for PostScript with the embedded Sagittal font (-e, and -E before -i, which
    must give the same score) in a folder that holds nothing else: each note must read, to a reader
    who follows the bar (abc_reader), as the published Revo symbol of its degree in the code form
    (^/154C, =C for the natural) on the right nominal and octave, with no sign where the bar already
    gives it (showacc: changes); abcm2ps must typeset it without an error and Ghostscript must draw
    every page;
  - preprocesses it for MIDI: abc2midi plays it, midicsv reads every note back, and each one must
    sound within 1 cent of its degree in the equal division (degree 0 at middle C).
The labels above the notes must be the names of the tuning with the octave marks of their period.
Exit 77 when abcm2ps, gs, abc2midi or midicsv is missing.
"""
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import abc_reader  # noqa: E402
import consumers as cs  # noqa: E402

TOLERANCE = 1.0  # cents


def load_generator(source_dir):
    sys.path.insert(0, os.path.join(source_dir, "tools"))
    import sagittal_tunings  # noqa: E402
    return sagittal_tunings


def read_tuning(path):
    """Size, range and the names of each degree (columns 1 to 3) of a tuning file."""
    size, low, high, names = None, None, None, []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.split("{")[0].strip()
            if not line:
                continue
            m = re.match(r"(\w+):\s*(.*)", line)
            if m and m.group(1) == "equaltemp":
                size = int(m.group(2))
            elif m and m.group(1) == "range":
                low, high = map(int, m.group(2).split())
            elif not m:
                names.append([w for w in line.split()[1:4] if w != "."])
    return size, low, high, names


def with_period(name, period, up, down):
    """A name moved by whole periods: the octave marks it ends with, plus the period's."""
    base = name.rstrip(up + down)
    net = period + name[len(base):].count(up) - name[len(base):].count(down)
    return base + (up * net if net > 0 else down * -net)


def entries(size, low, high, names):
    """(degree, label) of every note of the test file, in order: degree by degree, column by column.
    ASCII names (column 1) take ' and , as octave marks, Sagittal names ` and ,."""
    out = []
    for degree in range(low, high + 1):
        period, step = divmod(degree, size)
        for column, name in enumerate(names[step]):
            up = "'" if column == 0 else "`"
            out.append((degree, with_period(name, period, up, ",")))
    return out


def test_file_notes(text):
    """(label, note) of every note line of a test file, labels unescaped (a label that ends in a
    backslash has a blank after it, which keeps the closing quote apart)."""
    notes = []
    for m in re.finditer(r'^"\^;\^;\^((?:[^"\\]|\\.)*)"\t(\S*)$', text, re.M):
        label = m.group(1)[:-1] if m.group(1).endswith("\\\\ ") else m.group(1)
        notes.append((re.sub(r"\\(.)", r"\1", label), m.group(2)))
    return notes


def code_form(gen, note, period):
    """The ABC note that the PostScript output must hold for a published spelling in a period."""
    octave = note.octave + period
    letter = note.nominal if octave <= 0 else note.nominal.lower()
    letter += "," * -octave if octave < 0 else "'" * (octave - 1) if octave > 1 else ""
    code = gen.PURE.get(note.code, note.code)
    if code == 32:
        return "=" + letter
    return "%s/%d%s" % ("^" if code >= 144 else "_", code, letter)


def check_labels(expected, notes):
    if len(notes) != len(expected):
        raise cs.Failure("%d notes in the test file, %d names in the tuning" % (len(notes), len(expected)))
    wrong = ["%s (degree %d) labelled %s" % (label, d, got) for (d, label), (got, _) in zip(expected, notes)
             if got != label]
    if wrong:
        raise cs.Failure("%d labels differ:\n%s" % (len(wrong), "\n".join(wrong[:10])))


def check_ps(gen, edo, expected, tmp, exe):
    cs.run_tonvelt(exe, ["-ituning.txt", "-e", "-Ptest.abp", "-ops.abc"], tmp)
    with open(os.path.join(tmp, "ps.abc"), encoding="latin-1") as f:
        text = f.read()
    # Easy mode before the input file makes the same score.
    cs.run_tonvelt(exe, ["-E", "-ituning.txt", "-Ptest.abp"], tmp)
    with open(os.path.join(tmp, "EasyFile.abc"), encoding="latin-1") as f:
        if f.read() != text:
            raise cs.Failure("tonvelt -E -ituning.txt -Ptest.abp writes another score than -e")
    notes = test_file_notes(text)
    check_labels(expected, notes)
    read = abc_reader.read_notes(text)
    if len(read) != len(notes):
        raise cs.Failure("%d notes read, %d note lines" % (len(read), len(notes)))
    wrong = []
    redundant = []
    for (degree, label), (_, got), r in zip(expected, notes, read):
        period, step = divmod(degree, edo.size)
        want = code_form(gen, edo.revo[step], period)
        w = abc_reader.read_notes("X:1\nK:C\n" + want + "\n")[0]
        if (r.letter, r.octave, r.played) != (w.letter, w.octave, w.value):
            wrong.append("%s (degree %d): %s reads as %s, published %s" % (label, degree, got, r.played, want))
        if r.certain and r.value == r.carried:
            redundant.append("%s (degree %d): %s" % (label, degree, got))
    if wrong:
        raise cs.Failure("%d notes read otherwise than published:\n%s" % (len(wrong), "\n".join(wrong[:10])))
    if redundant:
        raise cs.Failure("%d signs that the bar already gives:\n%s" % (len(redundant), "\n".join(redundant[:10])))
    r = cs.run(["abcm2ps", "-O", "ps.ps", "ps.abc"], tmp)
    out = r.stdout + r.stderr
    problems = [ln for ln in out.splitlines() if re.search(r"error|warning", ln, re.I) and
                not re.search(r"Line (under|over)full", ln)]
    m = re.search(r"Output written on \S+ \((\d+) page", out)
    if r.returncode != 0 or problems or not m:
        raise cs.Failure("abcm2ps: status %d\n%s" % (r.returncode, "\n".join(problems[:10]) or out[-1500:]))
    pages = int(m.group(1))
    r = cs.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", "ps.ps"], tmp)
    boxes = re.findall(r"^%%BoundingBox: (-?\d+) (-?\d+) (-?\d+) (-?\d+)", r.stdout + r.stderr, re.M)
    if r.returncode != 0 or "Error" in r.stdout + r.stderr or len(boxes) != pages:
        raise cs.Failure("Ghostscript: status %d, %d of %d pages drawn\n%s" % (
            r.returncode, len(boxes), pages, (r.stdout + r.stderr)[:1500]))
    blank = [i + 1 for i, b in enumerate(boxes) if int(b[2]) <= int(b[0]) or int(b[3]) <= int(b[1])]
    if blank:
        raise cs.Failure("blank page(s) %s" % blank)
    return pages


def check_midi(edo, expected, tmp, exe):
    cs.run_tonvelt(exe, ["-ituning.txt", "-Mtest.abp", "-omidi.abc"], tmp)
    with open(os.path.join(tmp, "midi.abc"), encoding="latin-1") as f:
        check_labels(expected, test_file_notes(f.read()))
    played = cs.midi_notes(cs.abc2midi("midi.abc", tmp), tmp)
    if len(played) != len(expected):
        raise cs.Failure("%d notes played, %d written" % (len(played), len(expected)))
    worst, wrong = 0.0, []
    for (degree, label), (key, bend) in zip(expected, played):
        want = cs.MIDDLE_C * 2 ** (degree / edo.size)
        error = cs.cents(cs.sounding_frequency(key, bend) / want)
        worst = max(worst, abs(error))
        if abs(error) > TOLERANCE:
            wrong.append("%s (degree %d): %+.3f cents" % (label, degree, error))
    if wrong:
        raise cs.Failure("%d notes out of tune:\n%s" % (len(wrong), "\n".join(wrong[:10])))
    return worst


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    exe, source_dir, size = os.path.abspath(argv[1]), os.path.abspath(argv[2]), int(argv[3])
    cs.require("abcm2ps", "gs", "abc2midi", "midicsv")
    start = time.monotonic()
    gen = load_generator(source_dir)
    edo = next(e for e in gen.read_data() if e.size == size)
    tuning = os.path.join(source_dir, "tunings", "edo%d.txt" % size)
    n, low, high, names = read_tuning(tuning)
    expected = entries(n, low, high, names)
    with tempfile.TemporaryDirectory() as tmp:
        with open(tuning, encoding="ascii") as f:
            cs.write(os.path.join(tmp, "tuning.txt"), f.read())
        try:
            cs.run_tonvelt(exe, ["-ituning.txt", "-ttest.abp"], tmp)
            pages = check_ps(gen, edo, expected, tmp, exe)
            worst = check_midi(edo, expected, tmp, exe)
        except cs.Failure as e:
            print("edo%d: %s" % (size, e))
            return 1
    print("edo%d: %d notes (degrees %d to %d) typeset on %d pages; played within %.4f cents (limit %.1f) "
          "in %.2f s" % (size, len(expected), low, high, pages, worst, TOLERANCE, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
