#!/usr/bin/env python3
"""Checks that real scores read as they sound: every note's written sign gives a reader the pitch
that the MIDI output plays.

usage: score_reads.py BREVOLT TONVELT TUNING SOURCE...

The tunes of the SOURCEs (.tar.gz collections of tune files, or tune files) that have voices or
change key in the body go, in one book, through brevolt (to_sagittal) and tonvelt with TUNING (a
shipped tuning, showacc: changes) in a folder that holds nothing else: -e -P for the score, -M for
the sound, and -e -P once more with showacc: every for the count of signs that style writes. Then,
tune by tune, voice by voice and bar by bar:
  - each note of the score is read as a musician reads it (abc_reader: the key signature, inline
    [K:] too, and the signs written before in the bar per letter and octave, per voice and overlay)
    and must give the pitch that its note of the MIDI text plays (every note there carries its sign,
    a fraction of a semitone); what a written spelling means in the tuning is taken from the
    tuning's test file, which holds every name of every degree, typeset and played the same way;
  - no sign of the score may be one that the reader already carries (showacc: changes);
  - abcm2ps typesets the score with no error that the original tunes do not give it, and
    Ghostscript draws every page with no error.
Prints the tunes, bars, notes checked and the signs written in the styles every and changes, and
how many notes of the style every read otherwise than they sound (hidden accidentals show no sign
there).
Exits 77 (skipped) with a message when a tool or a source is missing.
"""
import collections
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import abc_reader  # noqa: E402
import brev_corpus  # noqa: E402
import brev_tunes  # noqa: E402
import consumers as cs  # noqa: E402

TOLERANCE = 1.0  # cents
SEMITONES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi_cents(note):
    """The pitch in cents (middle C 6000) that a MIDI text note plays: its letter and octave and the
    fraction of a semitone its sign gives (None when it carries no sign that can be told)."""
    value = note.value if note.written else None
    if value is None or not isinstance(value, (int, tuple)) or (isinstance(value, tuple) and value[0] == "code"):
        return None
    shift = 0.0 if value == 0 else 100.0 * value[0] / value[1]
    return 6000.0 + 1200.0 * (note.octave - 1) + 100.0 * SEMITONES[note.letter] + shift


def per_tune(notes):
    tunes = collections.defaultdict(list)
    for note in notes:
        tunes[note.tune].append(note)
    return tunes


def key_changes(tune):
    """A key that changes in the tune body: a second K: line or an inline [K:]."""
    return sum(1 for line in tune.lines if line.startswith(b"K:")) > 1 or \
        any(b"[K:" in line for line in brev_corpus.code_lines(tune))


def read(path):
    with open(path, encoding="latin-1") as f:
        return abc_reader.read_notes(f.read())


class Meaning:
    """What a written note means in the tuning, taken from its test file typeset and played: the
    pitch of each natural letter (octave 0) and the size of each sign, the same on every letter
    and in every octave of an equal division. A conventional sign that the test file does not
    write is an apotome (a whole tone less a diatonic semitone) or two, as on the chain of fifths."""

    def __init__(self, exe, work):
        cs.run_tonvelt(exe, ["-ituning.txt", "-ttest.abp"], work)
        cs.run_tonvelt(exe, ["-ituning.txt", "-e", "-Ptest.abp", "-otest-ps.abc"], work)
        cs.run_tonvelt(exe, ["-ituning.txt", "-Mtest.abp", "-otest-midi.abc"], work)
        score, sound = read(os.path.join(work, "test-ps.abc")), read(os.path.join(work, "test-midi.abc"))
        if len(score) != len(sound):
            raise cs.Failure("the test file has %d notes in the score, %d in the MIDI text" %
                             (len(score), len(sound)))
        pairs = [(s, midi_cents(m)) for s, m in zip(score, sound)]
        pairs = [(s, c) for s, c in pairs if c is not None and s.played not in (abc_reader.DOUBT, None)]
        naturals = collections.defaultdict(list)
        for s, c in pairs:
            if s.played == 0:
                naturals[s.letter].append(c - 1200.0 * s.octave)
        sizes = collections.defaultdict(list)
        for s, c in pairs:
            if s.letter in naturals:
                sizes[s.played].append(c - (naturals[s.letter][0] + 1200.0 * s.octave))
        # A letter or a sign of more than one meaning is itself a fault of the score.
        self.twofold = ["the natural %s means %.1f to %.1f cents" % (k, min(v), max(v))
                        for k, v in naturals.items() if max(v) - min(v) > TOLERANCE]
        self.twofold += ["the sign %s means %.1f to %.1f cents" % (k, min(v), max(v))
                         for k, v in sizes.items() if max(v) - min(v) > TOLERANCE]
        self.naturals = {k: sum(v) / len(v) for k, v in naturals.items()}
        self.sizes = {k: sum(v) / len(v) for k, v in sizes.items()}
        if all(letter in self.naturals for letter in "CDEF"):
            apotome = (self.naturals["D"] - self.naturals["C"]) - (self.naturals["F"] - self.naturals["E"])
            for steps in (1, 2, -1, -2):
                self.sizes.setdefault((steps, 1), steps * apotome)

    def cents(self, note):
        """The pitch a reader takes the score's note for, None when the tuning writes no such note."""
        if note.letter not in self.naturals or note.played not in self.sizes:
            return None
        return self.naturals[note.letter] + 1200.0 * note.octave + self.sizes[note.played]


def abcm2ps_errors(path, work):
    """abcm2ps's errors, their places and figures taken out, and the PostScript file it wrote."""
    ps = os.path.join(work, "out.ps")
    r = cs.run(["abcm2ps", "-O", ps, path], work, timeout=300)
    errors = collections.Counter()
    for line in (r.stdout + r.stderr).splitlines():
        if "error" in line.lower() and not brev_corpus.LAYOUT.search(line):
            errors[re.sub(r"[0-9]+", "N", re.sub(r"^.*?:[0-9]+:[0-9]+: ", "", line))] += 1
    return errors, ps


def typeset(score, original_errors, work):
    """abcm2ps's errors beyond those of the original tunes, and Ghostscript's; the pages."""
    errors, ps = abcm2ps_errors(score, work)
    problems = ["abcm2ps: %s (%d times)" % (m, n) for m, n in (errors - original_errors).items()]
    with open(ps, encoding="latin-1") as f:
        pages = len(re.findall(r"^%%Page: ", f.read(), re.M))
    # At a coarse resolution the bounding boxes take a second for hundreds of pages.
    r = cs.run(["gs", "-q", "-r72", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", ps], work, timeout=300)
    boxes = re.findall(r"^%%BoundingBox: ", r.stdout + r.stderr, re.M)
    if r.returncode != 0 or "Error" in r.stdout + r.stderr or len(boxes) != pages:
        problems.append("Ghostscript: status %d, %d of %d pages drawn\n%s" % (
            r.returncode, len(boxes), pages, (r.stdout + r.stderr)[:1500]))
    return problems, pages


class Tally:
    """The figures of the check and what it found."""

    def __init__(self, meaning):
        self.meaning = meaning
        self.bars = self.checked = self.signs_every = self.signs_changes = 0
        self.every_wrong = 0  # notes of the style every that read otherwise than they sound
        self.failures, self.wrong, self.redundant = [], [], []
        self.unknown = collections.Counter()

    def tune(self, tune, score, every, sound):
        """Reads one tune's score note by note against its MIDI text."""
        if not len(score) == len(every) == len(sound):
            self.failures.append("%s: %d notes in the score, %d in the style every, %d in the MIDI text" %
                                 (tune.source, len(score), len(every), len(sound)))
            return
        self.bars += len({n.bar for n in score})
        self.signs_every += sum(1 for n in every if n.written)
        self.signs_changes += sum(1 for n in score if n.written)
        for note, heard in zip(every, sound):
            reads, pitch = self.meaning.cents(note), midi_cents(heard)
            if reads is None or pitch is None or abs(reads - pitch) > TOLERANCE:
                self.every_wrong += 1
        for note, heard in zip(score, sound):
            where = "%s, voice %s bar %d: %s%s" % (tune.source, note.voice or "1", note.bar[1], note.written,
                                                    note.letter)
            if note.certain and note.value == note.carried:
                self.redundant.append(where)
            pitch = midi_cents(heard)
            if pitch is None:
                self.failures.append("%s: the MIDI text's note %s%s carries no pitch" %
                                     (where, heard.written, heard.letter))
            elif note.played in (abc_reader.DOUBT, None):
                self.wrong.append("%s: the reader cannot tell its pitch" % where)
            elif self.meaning.cents(note) is None:
                self.unknown["%s on %s" % (note.played, note.letter)] += 1
            else:
                self.checked += 1
                reads = self.meaning.cents(note)
                if abs(reads - pitch) > TOLERANCE:
                    self.wrong.append("%s reads as %.1f cents, plays %.1f" % (where, reads, pitch))

    def problems(self):
        found = self.failures + self.wrong[:20] + self.redundant[:20]
        if self.wrong:
            found.append("%d notes read otherwise than they sound" % len(self.wrong))
        if self.redundant:
            found.append("%d signs that the key and the bar already give" % len(self.redundant))
        if self.unknown:
            found.append("%d notes with a sign whose size the test file does not show: %s" % (
                sum(self.unknown.values()), ", ".join(list(self.unknown)[:10])))
        return found


def main(argv):
    if len(argv) < 5:
        raise SystemExit(__doc__)
    brevolt, exe, tuning = (os.path.abspath(a) for a in argv[1:4])
    sources = argv[4:]
    cs.require("abcm2ps", "gs")
    missing = [s for s in sources if not os.path.exists(s)]
    if len(missing) == len(sources):
        brev_tunes.skip("%s not there (the tune collections lie in shared/abc-corpus beside the repository)"
                        % " ".join(missing))
    for source in missing:
        print("note: %s not there, its tunes are left out" % source)
    sources = [s for s in sources if s not in missing]
    tunes = [t for t in brev_corpus.read_sources(sources) if brev_corpus.has_voices(t) or key_changes(t)]
    with open(tuning, encoding="latin-1") as f:
        text = f.read()
    if not re.search(r"^showacc: changes\b", text, re.M):
        raise SystemExit("%s does not write showacc: changes" % tuning)
    with tempfile.TemporaryDirectory() as work:
        cs.write(os.path.join(work, "tuning.txt"), text)
        cs.write(os.path.join(work, "every.txt"), re.sub(r"^showacc: changes", "showacc: every", text, flags=re.M))
        # The MIDI text is read with its chords as written, note by note in the order of the score
        # (by default tonvelt takes some apart into overlays, which chord_bends.py checks by ear).
        cs.write(os.path.join(work, "sound.txt"),
                 re.sub(r"^showacc: changes.*$", r"\g<0>\nsplitchords: 0", text, count=1, flags=re.M))
        try:
            tally = Tally(Meaning(exe, work))
            book = brev_corpus.make_book(tunes, [])
            brev_corpus.write_lines(os.path.join(work, "original.abc"), book)
            original_errors = abcm2ps_errors(os.path.join(work, "original.abc"), work)[0]
            with open(os.path.join(work, "book.abp"), "wb") as f:
                f.write(brev_tunes.run_brevolt(brevolt, b"\n".join(book) + b"\n", False))
            cs.run_tonvelt(exe, ["-ituning.txt", "-e", "-Pbook.abp", "-oscore.abc"], work)
            cs.run_tonvelt(exe, ["-ievery.txt", "-e", "-Pbook.abp", "-oevery.abc"], work)
            cs.run_tonvelt(exe, ["-isound.txt", "-Mbook.abp", "-omidi.abc"], work)
        except cs.Failure as e:
            print(e)
            return 1
        score, every, sound = (per_tune(read(os.path.join(work, name + ".abc"))) for name in ("score", "every", "midi"))
        for number, tune in enumerate(tunes, 1):
            tally.tune(tune, score.get(number, []), every.get(number, []), sound.get(number, []))
        typeset_problems, pages = typeset(os.path.join(work, "score.abc"), original_errors, work)
    problems = tally.meaning.twofold + tally.problems() + typeset_problems[:20]
    print("%s: %d tunes, %d bars, %d notes checked; signs written: %d with showacc: every (%d notes read "
          "otherwise than they sound), %d with changes; %d pages typeset" % (
              os.path.splitext(os.path.basename(tuning))[0], len(tunes), tally.bars, tally.checked,
              tally.signs_every, tally.every_wrong, tally.signs_changes, pages))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
