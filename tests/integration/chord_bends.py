#!/usr/bin/env python3
"""Plays real chordal tunes retuned into equal divisions and checks that every note, chord notes
too, sounds at its pitch.

usage: chord_bends.py [--table] BREVOLT TONVELT TUNINGS [--part K/N] SOURCE...

Each tune with note chords goes through brevolt (to_sagittal), tonvelt -M with TUNINGS/edo19.txt,
edo31.txt and edo53.txt, and abc2midi. Every note must sound within 1 cent of its spelling placed on
the tuning's chain of fifths (19: fifth 11 steps, sharp 1; 31: 18 and 2; 53: 31 and 5), middle C at
MIDI key 60. A note is in tune only when every pitch bend that its channel holds while it sounds
keeps it there (abc2midi bends by plus or minus two semitones, the synthesizers' default range):
a bend that another note writes on the same channel while it sounds counts against it.

The spelling of each note comes from two plays of the same to_sagittal text in twelve equal steps:
as written (the twelve-tone key) and with every reference made natural (the letter and octave);
within one track and onset the two are paired in order of pitch. A note is a chord note when its
track starts another note at the same onset.

With --table the tunings are played through the tuning-table routes instead: tonvelt -M with
timidity: writes plain MIDI keys and a Timidity++ frequency table, and every note must sound within
1 cent of its pitch as the table retunes its key, with no pitch bend at all (the table would retune a
bent note a second time). The same text with snt: must play the same keys at the same onsets, and
the snt file retune each key to the Timidity++ table's pitch (abc2midi 4.84 keeps only the whole
part of an snt pitch, so its own play of the snt lines is not measured). No chord is warned of; the
notes whose degrees lie on keys outside 0 to 127, which no table retunes (in 53 equal steps the 128
keys hold less than two and a half octaves), are left to tonvelt's warning, which must be given, and
every other note must be in tune. Each tune is played on its own: keys outside may stop abc2midi.

Tunes whose original abc2midi rejects (an error, or no note played) are left out with their
reason. Notes that tonvelt's warning counts as sounding off (the chords it cannot give their own
channels) are allowed; every other note off is a failure. Prints per tuning: tunes, notes, chord
notes, notes off (chord notes among them), notes warned. Exits 77 (skipped) with a message when a
tool or a source is missing.
"""
import collections
import math
import os
import re
import subprocess
import sys
import tempfile

import brev_corpus
import brev_tunes

TOLERANCE_CENTS = 1.0
# (edo, fifth in steps, sharp in steps)
TUNINGS = [(19, 11, 1), (31, 18, 2), (53, 31, 5)]
# A reference that brevolt's to_sagittal mode writes: hidden or not, an accidental name, letter, octave.
REFERENCE = re.compile(rb"\[(:?)(bb|b|e|#|x|v|vb|\^|\^#)?([A-G])(-?[0-9]+)\]")
NATURALS = {0: 0, 2: 2, 4: 4, 5: -1, 7: 1, 9: 3, 11: 5}  # semitone of a natural -> place on the chain
WARNED = re.compile(rb"WARNING: ([0-9]+) chord notes? will sound off")
OFF_KEYS = re.compile(rb"WARNING: ([0-9]+) NOTES? LIES? ON MIDI KEYS OUTSIDE 0 TO 127")


def read_events(path):
    """Every channel event of a standard MIDI file: (tick, track, order, status kind, channel, data)."""
    with open(path, "rb") as f:
        data = f.read()
    events = []
    pos = 8 + int.from_bytes(data[4:8], "big")
    for track in range(int.from_bytes(data[10:12], "big")):
        end = pos + 8 + int.from_bytes(data[pos + 4:pos + 8], "big")
        pos += 8
        time, status = 0, 0
        while pos < end:
            delta, pos = brev_corpus.varlen(data, pos)
            time += delta
            if data[pos] in (0xFF, 0xF0, 0xF7):
                length, pos = brev_corpus.varlen(data, pos + (2 if data[pos] == 0xFF else 1))
                pos += length
                continue
            if data[pos] & 0x80:
                status = data[pos]
                pos += 1
            kind, channel = status & 0xF0, status & 0x0F
            size = 1 if kind in (0xC0, 0xD0) else 2
            events.append((time, track, len(events), kind, channel, bytes(data[pos:pos + size])))
            pos += size
        pos = end
    return events


class Note:
    __slots__ = ("track", "channel", "key", "on", "off", "pitch", "bends")

    def __init__(self, track, channel, key, on, pitch):
        self.track, self.channel, self.key, self.on, self.pitch = track, channel, key, on, pitch
        self.off = None
        self.bends = []  # the pitches (cents) that later bends of its channel give it while it sounds


def read_notes(path):
    """The notes of a MIDI file, each with the pitch its channel gives it at its start (key and
    bend, in cents) and the pitches every later bend of its channel gives it until its end."""
    events = read_events(path)
    events.sort(key=lambda e: (e[0], e[2]))
    bends = {}
    # Per channel the bends of the current tick, (tick, track, pitch bend): the order of events of
    # different tracks at one tick is not defined, so another track's bend at a note's onset
    # counts against it too.
    recent = collections.defaultdict(list)
    sounding = collections.defaultdict(list)  # channel -> notes that sound
    notes = []
    for time, track, _, kind, channel, data in events:
        if kind == 0xE0:
            bend = ((data[0] | data[1] << 7) - 8192) * 200.0 / 8192
            bends[channel] = bend
            recent[channel] = [b for b in recent[channel] if b[0] == time] + [(time, track, bend)]
            for note in sounding[channel]:
                note.bends.append(note.key * 100 + bend)
        elif kind == 0x90 and data[1] > 0:
            note = Note(track, channel, data[0], time, data[0] * 100 + bends.get(channel, 0.0))
            note.bends = [data[0] * 100 + b for t, k, b in recent[channel] if t == time and k != track]
            sounding[channel].append(note)
            notes.append(note)
        elif kind == 0x80 or (kind == 0x90 and data[1] == 0):
            for k, note in enumerate(sounding[channel]):
                if note.key == data[0]:
                    note.off = time
                    del sounding[channel][k]
                    break
    return notes


def spellings(keys_notes, letter_notes):
    """Pairs the notes of the two twelve-tone plays: per (track, onset), in order of pitch. Gives
    [(onset, natural key, alteration in semitones, chord note)] and the number of notes that could
    not be paired."""
    def grouped(notes):
        groups = collections.defaultdict(list)
        for note in notes:
            groups[(note.track, note.on)].append(note.key)
        return groups

    keys, letters = grouped(keys_notes), grouped(letter_notes)
    result, unpaired = [], 0
    for place, played in keys.items():
        named = letters.get(place, [])
        if len(named) != len(played):
            unpaired += len(played)
            continue
        chord = len(played) > 1
        for key, natural in zip(sorted(played), sorted(named)):
            if natural % 12 not in NATURALS or abs(key - natural) > 2:
                unpaired += 1
                continue
            result.append((place[1], natural, key - natural, chord))
    return result, unpaired


def expected_cents(natural, alteration, edo, fifth, sharp):
    """The pitch in cents (MIDI key 60 = 6000) of a letter at a natural key with an alteration,
    placed on the tuning's chain of fifths."""
    semitone = natural % 12
    place = NATURALS[semitone]
    steps = place * fifth - edo * ((7 * place - semitone) // 12) + alteration * sharp
    return 100 * (natural - semitone) + steps * 1200.0 / edo


def count_off(expected, played):
    """The expected notes [(onset, cents, chord)] that no played note of the same onset sounds within
    the tolerance from start to end: (notes off, chord notes off, worst error)."""
    by_onset = collections.defaultdict(list)
    for note in played:
        by_onset[note.on].append(note)
    off = chord_off = 0
    worst = 0.0
    for onset, cents, chord in expected:
        candidates = by_onset.get(onset, [])
        best = min(candidates, key=lambda n: abs(n.pitch - cents), default=None)
        error = abs(best.pitch - cents) if best else 1200.0
        if best:
            error = max([error] + [abs(b - cents) for b in best.bends])
        if best and abs(best.pitch - cents) <= TOLERANCE_CENTS:
            candidates.remove(best)
        if error > TOLERANCE_CENTS:
            off += 1
            chord_off += chord
            worst = max(worst, error)
    return off, chord_off, worst


def play(path, tunes, work):
    """abc2midi's play of a book: per tune its notes (None: no MIDI file) and its errors."""
    proc = subprocess.run(["abc2midi", os.path.basename(path)], capture_output=True, timeout=300, cwd=work)
    errors = collections.defaultdict(list)
    for line in (proc.stdout + proc.stderr).decode("latin-1").splitlines():
        found = re.match(r"Error in line-char ([0-9]+)-[0-9]+ : (.*)", line)
        if found:
            errors[id(brev_corpus.tune_of_line(tunes, int(found.group(1))))].append(found.group(2).strip())
    base = os.path.splitext(path)[0]
    notes = {}
    for number, tune in enumerate(tunes, 1):
        mid = "%s%d.mid" % (base, number)
        notes[id(tune)] = read_notes(mid) if os.path.exists(mid) else None
        if os.path.exists(mid):
            os.remove(mid)
    return notes, errors


def run_tonvelt(tonvelt, tuning, abp, out, options=()):
    proc = subprocess.run([tonvelt, "-i" + tuning, "-M" + abp, "-o" + out] + list(options), capture_output=True,
                          timeout=300, stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        raise AssertionError("tonvelt -i%s failed: status %d, %r" % (tuning, proc.returncode, proc.stderr[-300:]))
    return proc.stderr


def table_cents(path):
    """The pitch (cents, MIDI key 60 = 6000 at 261.6255653 Hz) of each key of a Timidity++ table."""
    with open(path) as f:
        values = [int(line) for line in f if line.strip() and not line.startswith("#")]
    return [6000 + 1200 * math.log2(v / 261625.5653) if v > 0 else float("inf") for v in values]


def snt_cents(path):
    """The pitch (cents) that each %%MIDI snt line of an snt file gives its key."""
    pitches = {}
    with open(path) as f:
        for line in f:
            found = re.match(r"%%MIDI snt ([0-9]+) (-?[0-9.]+)", line)
            if found:
                pitches[int(found.group(1))] = 100 * float(found.group(2))
    return pitches


def retuned(notes, table):
    """The notes as the table retunes their keys, and the number of them that are bent: a bend
    would be retuned a second time."""
    bent = 0
    for note in notes:
        base = note.key * 100
        if abs(note.pitch - base) > 1e-6 or any(abs(b - base) > 1e-6 for b in note.bends):
            bent += 1
        tuned = table[note.key] if note.key < len(table) else float("inf")
        note.pitch = tuned + note.pitch - base
        note.bends = [tuned + b - base for b in note.bends]
    return bent


def play_each(path, tunes, kept, work):
    """abc2midi's play of each kept tune of a book on its own (a tune that stops abc2midi, as keys
    outside 0 to 127 may, then loses no other): per tune its notes, None when it wrote no file."""
    notes = {}
    for number, tune in enumerate(tunes, 1):
        if tune not in kept:
            continue
        mid = os.path.join(work, "one.mid")
        subprocess.run(["abc2midi", os.path.basename(path), str(number), "-o", mid], capture_output=True,
                       timeout=120, cwd=work)
        notes[id(tune)] = read_notes(mid) if os.path.exists(mid) else None
        if os.path.exists(mid):
            os.remove(mid)
    return notes


def check_table_route(tonvelt, tunings, abp, tunes, kept, spelled, work, failures):
    """Plays the text through the tuning-table routes of each tuning (see the module's text)."""
    for edo, fifth, sharp in TUNINGS:
        tuning = os.path.join(tunings, "edo%d.txt" % edo)
        table, snt = os.path.join(work, "table.txt"), os.path.join(work, "table.snt")
        out = os.path.join(work, "edo%d-table.abc" % edo)
        stderr = run_tonvelt(tonvelt, tuning, abp, out, ["timidity:" + table])
        played = play_each(out, tunes, kept, work)
        run_tonvelt(tonvelt, tuning, abp, out, ["snt:" + snt])
        by_snt = play_each(out, tunes, kept, work)
        cents = table_cents(table)
        off = chord_off = bent = outside = 0
        worst = 0.0
        for tune in kept:
            expected = [(onset, expected_cents(natural, alteration, edo, fifth, sharp), chord)
                        for onset, natural, alteration, chord in spelled[id(tune)]]
            # The notes whose degrees lie on no key are the warning's; every other must be in tune.
            inside = [e for e in expected if 0 <= 60 + round((e[1] - 6000) * edo / 1200) <= 127]
            outside += len(expected) - len(inside)
            if played[id(tune)] is None or by_snt[id(tune)] is None:
                if len(inside) == len(expected):
                    failures.append("%d-EDO table: %s: abc2midi wrote no MIDI file" % (edo, tune.source))
                continue
            keys = sorted((n.on, n.key) for n in played[id(tune)])
            if keys != sorted((n.on, n.key) for n in by_snt[id(tune)]):
                failures.append("%d-EDO: %s: snt: plays other keys than timidity:" % (edo, tune.source))
            bent += retuned(played[id(tune)], cents)
            n, c, w = count_off(inside, played[id(tune)])
            off, chord_off, worst = off + n, chord_off + c, max(worst, w)
            if n:
                failures.append("%d-EDO table: %s: %d notes off" % (edo, tune.source, n))
        # The table states thousandths of a hertz: 0.2 cents at key 0.
        apart = [k for k, c in snt_cents(snt).items() if k < len(cents) and abs(c - cents[k]) > 0.5]
        if apart:
            failures.append("%d-EDO: the snt file retunes keys %s otherwise than the table" % (edo, apart[:6]))
        if WARNED.search(stderr):
            failures.append("%d-EDO table: tonvelt warns of chords: %r" % (edo, stderr[-300:]))
        warned = sum(int(m.group(1)) for m in OFF_KEYS.finditer(stderr))
        print("%d-EDO through the table: %d notes off (%d in chords, by up to %.1f cents), %d bent; %d notes "
              "on no key, %d written so warned" % (edo, off, chord_off, worst, bent, outside, warned))
        if outside and not warned:
            failures.append("%d-EDO table: %d notes on no key, no warning" % (edo, outside))
        if bent:
            failures.append("%d-EDO table: %d notes bent" % (edo, bent))


def main():
    table = len(sys.argv) > 1 and sys.argv[1] == "--table"
    if table:
        del sys.argv[1]
    brevolt, tonvelt, tunings = sys.argv[1:4]
    sources = sys.argv[4:]
    part, parts = 1, 1
    if sources and sources[0] == "--part":
        part, parts = (int(x) for x in sources[1].split("/"))
        sources = sources[2:]
    brev_tunes.need("abc2midi")
    missing = [s for s in sources if not os.path.exists(s)]
    if missing or not sources:
        brev_tunes.skip("%s not there (the tune collections lie in shared/abc-corpus beside the repository)"
                        % " ".join(missing or ["no source"]))
    tunes = [t for t in brev_corpus.read_sources(sources) if brev_corpus.has_chords(t)][part - 1::parts]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        original = os.path.join(work, "book.abc")
        brev_corpus.write_lines(original, brev_corpus.make_book(tunes, brev_tunes.PLAYING))
        notes, errors = play(original, tunes, work)
        for tune in tunes:
            if errors.get(id(tune)):
                tune.reason = "abc2midi: " + errors[id(tune)][0]
            elif not notes[id(tune)]:
                tune.reason = "abc2midi plays no note of it"
        book = brev_corpus.make_book(tunes, brev_tunes.PLAYING + [brev_corpus.WITHIN_OCTAVE])
        abp = os.path.join(work, "book.abp")
        text = brev_tunes.run_brevolt(brevolt, b"\n".join(book) + b"\n", False)
        with open(abp, "wb") as f:
            f.write(text)
        letters_abp = os.path.join(work, "letters.abp")
        with open(letters_abp, "wb") as f:
            f.write(REFERENCE.sub(lambda m: b"[e" + m.group(3) + m.group(4) + b"]", text))
        plays = {}
        for name, source in (("keys", abp), ("letters", letters_abp)):
            out = os.path.join(work, name + ".abc")
            run_tonvelt(tonvelt, os.path.join(tunings, "edo12.txt"), source, out)
            plays[name] = play(out, tunes, work)[0]
        spelled, unpaired = {}, 0
        for tune in tunes:
            if tune.reason:
                continue
            if plays["keys"][id(tune)] is None or plays["letters"][id(tune)] is None:
                failures.append("%s: abc2midi wrote no MIDI file for its twelve-tone play" % tune.source)
                tune.reason = "no twelve-tone play"
                continue
            spelled[id(tune)], lost = spellings(plays["keys"][id(tune)], plays["letters"][id(tune)])
            unpaired += lost
        kept = [t for t in tunes if not t.reason]
        all_notes = sum(len(spelled[id(t)]) for t in kept)
        chord_notes = sum(sum(1 for s in spelled[id(t)] if s[3]) for t in kept)
        print("%d tunes with chords, %d played: %d notes, %d of them in chords (%d notes not spelled)"
              % (len(tunes), len(kept), all_notes, chord_notes, unpaired))
        if table:
            check_table_route(tonvelt, tunings, abp, tunes, kept, spelled, work, failures)
        for edo, fifth, sharp in [] if table else TUNINGS:
            out = os.path.join(work, "edo%d.abc" % edo)
            stderr = run_tonvelt(tonvelt, os.path.join(tunings, "edo%d.txt" % edo), abp, out)
            warned = sum(int(m.group(1)) for m in WARNED.finditer(stderr))
            played = play(out, tunes, work)[0]
            off = chord_off = 0
            worst = 0.0
            off_tunes = []
            for tune in kept:
                if played[id(tune)] is None:
                    failures.append("%d-EDO: %s: abc2midi wrote no MIDI file" % (edo, tune.source))
                    continue
                expected = [(onset, expected_cents(natural, alteration, edo, fifth, sharp), chord)
                            for onset, natural, alteration, chord in spelled[id(tune)]]
                n, c, w = count_off(expected, played[id(tune)])
                off, chord_off, worst = off + n, chord_off + c, max(worst, w)
                if n:
                    off_tunes.append("%s (%d)" % (tune.source, n))
            print("%d-EDO: %d notes off (%d in chords, by up to %.1f cents) in %d tunes; %d warned"
                  % (edo, off, chord_off, worst, len(off_tunes), warned))
            for name in off_tunes[:8]:
                print("  off: " + name)
            if off > warned:
                failures.append("%d-EDO: %d notes off, %d of them warned" % (edo, off, warned))
    left_out = collections.Counter(t.reason for t in tunes if t.reason)
    for reason, count in sorted(left_out.items(), key=lambda item: (-item[1], item[0])):
        print("  left out, %d: %s" % (count, reason))
    for failure in failures:
        print(failure)
    print("%d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
