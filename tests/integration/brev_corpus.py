#!/usr/bin/env python3
"""Runs brevolt over real tunes and checks every tune the way the consumers see it.

usage: brev_corpus.py CHECK BREVOLT TONVELT [--part K/N] SOURCE...
  split     brevolt split: per tune the line count and every line that holds no music (field lines,
            comments, directives, lines outside tune bodies) stay as they were; abcm2ps reports no
            error the original does not; abc2midi plays the same multiset of (onset, pitch)
  sagittal  brevolt (to_sagittal), then tonvelt -M with Sagittal processing in twelve equal steps:
            abc2midi plays the same notes at the same onsets, each within 1 cent of the original
            read as to_sagittal reads it (an accidental carried within its octave)

A SOURCE is a .tar.gz whose .abc members are tune files (a collection of tunes nobody here wrote),
or one tune file. --part K/N takes every N-th tune from the K-th on, so that a collection can run as
several tests side by side. Every tune goes to the consumers in one book, after the lines that stand
before the first tune of its file, numbered anew (X:1, X:2, ...) so that abc2midi names one MIDI
file per tune, and played with chord notes attacked together, no guitar chords and grace notes of a
fixed length. Tunes whose original abc2midi rejects (an error, or no note played) are left out of the
play comparison, each with its reason; the counts are printed. Exits 77 (skipped) with a message
when a tool or a source is missing.
"""
import collections
import fractions
import os
import re
import subprocess
import sys
import tarfile
import tempfile

import brev_tunes

SAGITTAL_CENTS = 1.0
X_LINE = re.compile(rb"X:[ \t]*[0-9]")

PLAYING = brev_tunes.PLAYING
# to_sagittal carries an accidental within its octave, as a score is read; abc2midi carries it into
# every octave unless told otherwise.
WITHIN_OCTAVE = b"%%propagate-accidentals octave"

# abcm2ps errors about the room on a staff, not about the text: the explicit accidentals of split
# mode widen the lines.
LAYOUT = re.compile(r"too much shrunk|staffwidth")


# A chord with a length of its own, after its "]", and the notes inside it with their lengths.
CHORD_LENGTH = re.compile(rb"\[(?![A-Za-z]:)([^\]\[\"|!+]*[A-Ga-g][^\]\[\"|!+]*)\]([0-9/]+)")
NOTE_LENGTH = re.compile(rb"([A-Ga-gxz][,']*)([0-9/]*)")


class Tune:
    def __init__(self, source, lines):
        self.source = source
        self.lines = lines
        self.first = 0  # index of its first line in the book
        self.count = 0  # its lines in the book
        self.reason = None  # why abc2midi's play of it is not compared


def read_tune_lines(name, data):
    """The tunes of one file, each with the lines before the file's first tune put in front."""
    lines = brev_tunes.split_lines(data)
    starts = [n for n, line in enumerate(lines) if X_LINE.match(line)]
    tunes = []
    for k, start in enumerate(starts):
        end = starts[k + 1] if k + 1 < len(starts) else len(lines)
        tunes.append(Tune("%s tune %d" % (name, k + 1), lines[:starts[0]] + lines[start:end]))
    return tunes


def read_sources(sources):
    tunes = []
    for path in sources:
        if not path.endswith(".tar.gz"):
            with open(path, "rb") as f:
                tunes += read_tune_lines(os.path.relpath(path), f.read())
            continue
        with tarfile.open(path) as archive:
            for member in sorted(archive.getmembers(), key=lambda m: m.name):
                if member.isfile() and member.name.endswith(".abc"):
                    tunes += read_tune_lines(os.path.basename(member.name), archive.extractfile(member).read())
    return tunes


def code_lines(tune):
    return [line.split(b"%")[0] for line in tune.lines if not re.match(rb"[A-Za-z]:", line)]


def has_chords(tune):
    """A chord of notes: "[" and a note letter, with its accidental or after a blank."""
    return any(re.search(rb"\[[ \t]*[_^=]*[A-Ga-g]", line) for line in code_lines(tune))


def has_voices(tune):
    return any(re.match(rb"V:", line) for line in tune.lines) or any(b"[V:" in line for line in code_lines(tune))


def make_book(tunes, playing):
    """The tunes one after another, each after a blank line and numbered anew, with the playing
    directives after its X: line. Sets each tune's place in the book; returns the lines."""
    book = []
    for number, tune in enumerate(tunes, 1):
        book.append(b"")
        tune.first = len(book)
        for line in tune.lines:
            if X_LINE.match(line):
                book.append(b"X:%d" % number)
                book += playing
            else:
                # The tune's own chord attack and guitar chords give way to the playing directives.
                book.append(re.sub(rb"%%MIDI +(random)?chordattack +[0-9]+", PLAYING[0], line)
                            .replace(b"%%MIDI gchordon", PLAYING[1]))
        tune.count = len(book) - tune.first
    return book


def length_fraction(text):
    """A note length as ABC writes it: a numerator (1 when none), each "/" a denominator or 2."""
    found = re.match(rb"([0-9]*)(.*)", text)
    fraction = fractions.Fraction(int(found.group(1) or 1))
    for den in re.findall(rb"/([0-9]*)", found.group(2)):
        fraction /= int(den or 2)
    return fraction


def multiply_chord_lengths(line):
    """The line with every chord's own length multiplied into its notes' ([C2E2]3 becomes [C6E6]),
    as the standard and abcm2ps read such a chord and split mode writes it; abc2midi 4.84 reads the
    chord's length in place of its notes' ([C2E2]3 plays three units), so the original is played so
    written out."""
    if re.match(rb"[A-Za-z]:|%", line):
        return line

    def chord(found):
        factor = length_fraction(found.group(2))

        def note(n):
            product = length_fraction(n.group(2)) * factor
            text = b"%d" % product.numerator
            if product.denominator != 1:
                text += b"/%d" % product.denominator
            return n.group(1) + text

        return b"[" + NOTE_LENGTH.sub(note, found.group(1)) + b"]"

    return CHORD_LENGTH.sub(chord, line)


def write_lines(path, lines):
    with open(path, "wb") as f:
        f.write(b"\n".join(lines) + b"\n")


def tune_of_line(tunes, line_number):
    """The tune that holds a book line (counted from 1), or None."""
    for tune in tunes:
        if tune.first < line_number <= tune.first + tune.count:
            return tune
    return None


def abcm2ps_errors(path, tunes, work):
    """abcm2ps's errors per tune (figures taken out of the messages), and those it gives without a
    place (an emergency stop among them)."""
    proc = subprocess.run(["abcm2ps", "-O", os.path.join(work, "out.ps"), path], capture_output=True,
                          timeout=120, cwd=work)
    per_tune = collections.defaultdict(collections.Counter)
    loose = collections.Counter()
    for line in (proc.stdout + proc.stderr).decode("latin-1").splitlines():
        if "error" not in line.lower() or LAYOUT.search(line):
            continue
        found = re.match(r".*?:([0-9]+):[0-9]+: error: (.*)", line)
        if found:
            tune = tune_of_line(tunes, int(found.group(1)))
            per_tune[id(tune)][re.sub(r"[0-9]+", "N", found.group(2))] += 1
        else:
            loose[line] += 1
    return per_tune, loose


def varlen(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos


def read_midi(path):
    """Every note started in a standard MIDI file: Counter of (onset in ticks, pitch in cents), the
    pitch bend of its channel (plus or minus two semitones) added. Read here rather than through
    midicsv, which would take a process per file; check_reader compares the two."""
    with open(path, "rb") as f:
        data = f.read()
    notes = collections.Counter()
    pos = 8 + int.from_bytes(data[4:8], "big")
    for _ in range(int.from_bytes(data[10:12], "big")):
        end = pos + 8 + int.from_bytes(data[pos + 4:pos + 8], "big")
        pos += 8
        time, status, bends = 0, 0, {}
        while pos < end:
            delta, pos = varlen(data, pos)
            time += delta
            if data[pos] in (0xFF, 0xF0, 0xF7):  # meta event, system exclusive: skipped
                length, pos = varlen(data, pos + (2 if data[pos] == 0xFF else 1))
                pos += length
                continue
            if data[pos] & 0x80:
                status = data[pos]
                pos += 1
            kind, channel = status & 0xF0, status & 0x0F
            size = 1 if kind in (0xC0, 0xD0) else 2
            values = data[pos:pos + size]
            pos += size
            if kind == 0x90 and values[1] > 0:
                notes[(time, values[0] * 100 + bends.get(channel, 0.0))] += 1
            elif kind == 0xE0:
                bends[channel] = ((values[0] | values[1] << 7) - 8192) * 200.0 / 8192
        pos = end
    return notes


def midicsv_notes(path):
    """The notes of a MIDI file as read_midi gives them, read through midicsv."""
    csv = subprocess.run(["midicsv", path], capture_output=True, timeout=60).stdout.decode("latin-1")
    notes, bends = collections.Counter(), {}
    for row in csv.splitlines():
        cols = [c.strip() for c in row.split(",")]
        if len(cols) < 5 or not cols[1].isdigit():
            continue
        if cols[2] == "Pitch_bend_c":
            bends[(cols[0], cols[3])] = (int(cols[4]) - 8192) * 200.0 / 8192
        elif cols[2] == "Note_on_c" and len(cols) > 5 and int(cols[5]) > 0:
            notes[(int(cols[1]), int(cols[4]) * 100 + bends.get((cols[0], cols[3]), 0.0))] += 1
    return notes


class Play:
    """abc2midi's play of a book: per tune its errors and its notes (None: no MIDI file)."""

    def __init__(self, path, tunes, work):
        self.reader_problem = None
        proc = subprocess.run(["abc2midi", os.path.basename(path)], capture_output=True, timeout=120, cwd=work)
        self.errors = collections.defaultdict(list)
        for line in (proc.stdout + proc.stderr).decode("latin-1").splitlines():
            found = re.match(r"Error in line-char ([0-9]+)-[0-9]+ : (.*)", line)
            if found:
                self.errors[id(tune_of_line(tunes, int(found.group(1))))].append(found.group(2).strip())
        base = os.path.splitext(path)[0]
        self.notes = {}
        for number, tune in enumerate(tunes, 1):
            mid = "%s%d.mid" % (base, number)
            if not os.path.exists(mid):
                self.notes[id(tune)] = None
                continue
            self.notes[id(tune)] = read_midi(mid)
            # The reader against midicsv, on the first file of every book.
            if number == 1 and self.notes[id(tune)] != midicsv_notes(mid):
                self.reader_problem = "the MIDI reader and midicsv disagree on %s" % tune.source
            os.remove(mid)

    def leave_out_rejected(self, tunes):
        """Gives every tune abc2midi rejects the reason it is left out of the play comparison."""
        for tune in tunes:
            if self.errors.get(id(tune)):
                tune.reason = "abc2midi: " + self.errors[id(tune)][0]
            elif not self.notes[id(tune)]:
                tune.reason = "abc2midi plays no note of it"


def same_notes(before, after):
    a = collections.Counter({(t, round(p)): c for (t, p), c in before.items()})
    b = collections.Counter({(t, round(p)): c for (t, p), c in after.items()})
    if a == b:
        return None
    return "missing %s, extra %s" % (sorted((a - b).elements())[:6], sorted((b - a).elements())[:6])


def near_notes(before, after):
    """Each onset has the same number of notes, each within SAGITTAL_CENTS of its partner."""
    by_onset = collections.defaultdict(lambda: ([], []))
    for side, play in ((0, before), (1, after)):
        for (t, p), c in play.items():
            by_onset[t][side].extend([p] * c)
    for t, (a, b) in sorted(by_onset.items()):
        a.sort()
        b.sort()
        if len(a) != len(b) or any(abs(x - y) > SAGITTAL_CENTS for x, y in zip(a, b)):
            return "at tick %d: %s -> %s" % (t, [round(x, 2) for x in a], [round(y, 2) for y in b])
    return None


def music_free(lines):
    """Indexes of the book lines that hold no music: outside tune bodies, field lines, comments and
    directives."""
    free = set(brev_tunes.outside_bodies(lines))
    free.update(n for n, line in enumerate(lines) if re.match(rb"[A-Za-z]:|%", line))
    return free


def compare_plays(tunes, before, after, compare):
    failures = []
    for tune in tunes:
        if tune.reason:
            continue
        if after.notes[id(tune)] is None:
            failures.append("%s: abc2midi wrote no MIDI file for the converted tune" % tune.source)
            continue
        problem = compare(before.notes[id(tune)], after.notes[id(tune)])
        if problem:
            failures.append("%s: abc2midi plays it otherwise: %s" % (tune.source, problem))
    return failures


def check_split(brevolt, tunes, work):
    book = make_book(tunes, PLAYING)
    original = os.path.join(work, "book.abc")
    write_lines(original, [multiply_chord_lengths(line) for line in book])
    before = Play(original, tunes, work)
    before.leave_out_rejected(tunes)
    write_lines(original, book)
    ps_before, loose_before = abcm2ps_errors(original, tunes, work)
    split_book = brev_tunes.split_lines(brev_tunes.run_brevolt(brevolt, b"\n".join(book) + b"\n", True))
    if len(split_book) != len(book):
        return ["the book of %d lines came out with %d lines" % (len(book), len(split_book))], []
    failures = []
    free = music_free(book)
    for tune in tunes:
        for n in range(tune.first, tune.first + tune.count):
            if n in free and split_book[n] != book[n]:
                failures.append("%s: line %r became %r" % (tune.source, book[n], split_book[n]))
                break
    converted = os.path.join(work, "split.abc")
    write_lines(converted, split_book)
    ps_after, loose_after = abcm2ps_errors(converted, tunes, work)
    failures += ["abcm2ps, in no tune: %s" % message for message in loose_after - loose_before]
    for tune in tunes:
        new = ps_after[id(tune)] - ps_before[id(tune)]
        if new:
            failures.append("%s: new abcm2ps errors %s" % (tune.source, sorted(new)))
    after = Play(converted, tunes, work)
    failures += compare_plays(tunes, before, after, same_notes)
    return failures, [before, after]


def check_sagittal(brevolt, tonvelt, tunes, work):
    original = os.path.join(work, "book.abc")
    write_lines(original, make_book(tunes, PLAYING))
    default = Play(original, tunes, work)
    default.leave_out_rejected(tunes)
    book = make_book(tunes, PLAYING + [WITHIN_OCTAVE])
    write_lines(original, book)
    before = Play(original, tunes, work)
    octave_tunes = [t for t in tunes if not t.reason and before.notes[id(t)] != default.notes[id(t)]]
    print("%d tunes sound otherwise when abc2midi carries accidentals into other octaves; compared "
          "with the original read within the octave" % len(octave_tunes))
    abp = os.path.join(work, "sag.abp")
    with open(abp, "wb") as f:
        f.write(brev_tunes.run_brevolt(brevolt, b"\n".join(book) + b"\n", False))
    converted = os.path.join(work, "sag.abc")
    # Sagittal processing only, in twelve equal steps: the Sagittal pitch of every twelve-tone note.
    proc = subprocess.run([tonvelt, "-i-", "-S1", "-M" + abp, "-o" + converted, "equaltemp: 12"],
                          capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
    if proc.returncode != 0 or not os.path.exists(converted):
        return ["tonvelt failed on the to_sagittal book: %r" % proc.stderr[-300:]], []
    # tonvelt's definitions stand before the book: the MIDI files are still named by X:.
    after = Play(converted, tunes, work)
    return compare_plays(tunes, before, after, near_notes), [default, before, after]


def main():
    check, brevolt, tonvelt = sys.argv[1:4]
    sources = sys.argv[4:]
    part, parts = 1, 1
    if sources and sources[0] == "--part":
        part, parts = (int(x) for x in sources[1].split("/"))
        sources = sources[2:]
    brev_tunes.need("abc2midi", "abcm2ps", "midicsv")
    missing = [s for s in sources if not os.path.exists(s)]
    if missing or not sources:
        brev_tunes.skip("%s not there (the tune collections lie in shared/abc-corpus beside the repository)"
                        % " ".join(missing or ["no source"]))
    tunes = read_sources(sources)[part - 1::parts]
    with tempfile.TemporaryDirectory() as work:
        if check == "split":
            failures, plays = check_split(brevolt, tunes, work)
        else:
            failures, plays = check_sagittal(brevolt, tonvelt, tunes, work)
    failures += [p.reader_problem for p in plays if p.reader_problem]
    for failure in failures:
        print(failure)
    left_out = collections.Counter(t.reason for t in tunes if t.reason)
    print("%s: %d tunes (%d with chords, %d with voices); %d played and compared, %d left out" % (
        check, len(tunes), sum(has_chords(t) for t in tunes), sum(has_voices(t) for t in tunes),
        len(tunes) - sum(left_out.values()), sum(left_out.values())))
    for reason, count in sorted(left_out.items(), key=lambda item: (-item[1], item[0])):
        print("  left out, %d: %s" % (count, reason))
    print("%d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
