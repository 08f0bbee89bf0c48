#!/usr/bin/env python3
"""Runs brevolt over real ABC tunes and checks what a user would check.

usage: brev_tunes.py CHECK BREVOLT TONVELT FOLDER...
  lines    both modes give one output line per input line, and lines outside tune bodies
           (between tunes, headers, text blocks) come out unchanged
  midi     abc2midi plays the split_chords output with the same (onset, pitch) pairs as the input
  sagmidi  the to_sagittal output, preprocessed by tonvelt for MIDI with Sagittal processing on and
           the default tuning, plays every note within 20 cents of the input's pitch
  ps       abcm2ps typesets both outputs (the to_sagittal one preprocessed for PostScript) with no
           more errors than the input
Every *.abc (or *.abc.gz) file of the folders is a test tune. Exits 77 (skipped) with a message
when a needed tool or the tunes are missing.
"""
import collections
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TOLERANCE_CENTS = 20


def skip(message):
    print("SKIP: " + message)
    sys.exit(SKIP)


def tunes_in(folders):
    found = []
    for folder in folders:
        found += sorted(glob.glob(os.path.join(folder, "*.abc")) + glob.glob(os.path.join(folder, "*.abc.gz")))
    return found


def read_tune_file(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read()


def run_brevolt(brevolt, data, split):
    args = [brevolt] + (["split"] if split else [])
    proc = subprocess.run(args, input=data, capture_output=True, timeout=60)
    if proc.returncode != 0 or proc.stderr:
        raise AssertionError("brevolt failed: status %d, %r" % (proc.returncode, proc.stderr[:200]))
    return proc.stdout


def split_lines(data):
    """Lines as brevolt reads them: ended by LF, CR LF or CR."""
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def outside_bodies(lines):
    """Indexes of the lines that are no music of a tune body: between tunes, headers, text blocks."""
    header = body = text = False
    result = []
    for n, line in enumerate(lines):
        if text or line.startswith(b"%%begintext"):
            text = not line.startswith(b"%%endtext")
            result.append(n)
            continue
        code = line.split(b"%")[0]
        if not body:
            result.append(n)
        if re.match(rb"X:[ \t]*[0-9]", code):
            header = True
        if header and re.match(rb"K:[ \t]*[^ \t\r\n\f\v]", code):
            header, body = False, True
        if not header and line.strip(b" \t\r\n\f\v") == b"" and b"\0" not in line:
            body = False
    return result


def check_lines(brevolt, tunes):
    failures = []
    for path in tunes:
        data = read_tune_file(path)
        lines = split_lines(data)
        for split in (False, True):
            out = run_brevolt(brevolt, data, split).split(b"\n")
            if out and out[-1] == b"":
                out.pop()
            mode = "split_chords" if split else "to_sagittal"
            if len(out) != len(lines):
                failures.append("%s (%s): %d lines in, %d out" % (path, mode, len(lines), len(out)))
                continue
            for n in outside_bodies(lines):
                if out[n] != lines[n]:
                    failures.append("%s (%s) line %d changed: %r -> %r" % (path, mode, n + 1, lines[n], out[n]))
    return failures


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is not installed (Debian packages abcmidi, abcm2ps, midicsv)" % tool)


# How tunes are played for a comparison: chord notes attacked together (overlays are), no
# accompaniment from the guitar chords, grace notes of a fixed length taken from the note they lead to.
PLAYING = [b"%%MIDI chordattack 0", b"%%MIDI gchordoff", b"%%MIDI gracedivider 4"]


def for_playing(data):
    """The tunes as both sides are played: the PLAYING directives after every X: line (a tune's own
    chord attack and guitar chords give way to them), and explicit accidentals written onto the
    tonic of a K: field (K:C^f^c^a, which abc2midi reads differently from abcm2ps) set apart."""
    directives = b"".join(d + b"\n" for d in PLAYING)
    data = re.sub(rb"(?m)^(X:[^\r\n]*(\r\n|\r|\n))", lambda m: m.group(1) + directives, data)
    data = re.sub(rb"%%MIDI +(random)?chordattack +[0-9]+", PLAYING[0], data)
    data = data.replace(b"%%MIDI gchordon", PLAYING[1])
    return re.sub(rb"(?m)^(K:[ \t]*[A-G][#b]?[A-Za-z]*)(?=[_^=])", rb"\1 ", data)


def midi_notes(abc_path, work, drums_apart=False):
    """Plays the tunes with abc2midi: {tune file: Counter of (onset, pitch in cents)}. With
    drums_apart, the percussion channel (10), whose notes choose instruments, is left out."""
    with open(abc_path, "rb") as f:
        data = f.read()
    with open(abc_path, "wb") as f:
        f.write(for_playing(data))
    subprocess.run(["abc2midi", os.path.basename(abc_path)], cwd=work, capture_output=True, timeout=120)
    base = os.path.splitext(os.path.basename(abc_path))[0]
    notes = {}
    for mid in sorted(glob.glob(os.path.join(work, base + "*.mid"))):
        csv = subprocess.run(["midicsv", mid], capture_output=True, timeout=60).stdout.decode("latin-1")
        bends = {}
        played = collections.Counter()
        for row in csv.splitlines():
            cols = [c.strip() for c in row.split(",")]
            if len(cols) < 5 or not cols[1].isdigit():
                continue
            track, time, kind = cols[0], int(cols[1]), cols[2]
            if kind == "Pitch_bend_c":
                bends[(track, cols[3])] = (int(cols[4]) - 8192) * 200.0 / 8192
            elif kind == "Note_on_c" and len(cols) > 5 and int(cols[5]) > 0 and not (drums_apart and cols[3] == "9"):
                played[(time, int(cols[4]) * 100 + bends.get((track, cols[3]), 0.0))] += 1
        notes[os.path.basename(mid)[len(base):]] = played
        os.remove(mid)
    return notes


def same_pairs(original, converted):
    """Differences between two plays, compared per tune as multisets of (onset, rounded pitch)."""
    problems = []
    for tune in sorted(set(original) | set(converted)):
        a = collections.Counter({(t, round(p)): c for (t, p), c in original.get(tune, {}).items()})
        b = collections.Counter({(t, round(p)): c for (t, p), c in converted.get(tune, {}).items()})
        if a != b:
            problems.append("tune %s: missing %s, extra %s" % (tune, sorted((a - b).elements())[:6],
                                                              sorted((b - a).elements())[:6]))
    return problems


def retuned_tunes(data):
    """Tune numbers whose text retunes abc2midi itself (%%temperament, %%MIDI temperament...): the
    pitches of their Sagittal notes are not the ones the tune asks of abc2midi."""
    retuned = set()
    number = None
    for line in split_lines(data):
        found = re.match(rb"X:[ \t]*([0-9]+)", line)
        if found:
            number = int(found.group(1))
        elif number is not None and re.match(rb"%%(MIDI +)?temperament", line):
            retuned.add("%d.mid" % number)
    return retuned


def near_pairs(original, converted, skipped=()):
    """Every onset has the same number of notes, each within the tolerance of its partner."""
    problems = []
    for tune in sorted((set(original) | set(converted)) - set(skipped)):
        by_onset = collections.defaultdict(lambda: ([], []))
        for side, play in ((0, original.get(tune, {})), (1, converted.get(tune, {}))):
            for (t, p), c in play.items():
                by_onset[t][side].extend([p] * c)
        for t, (a, b) in sorted(by_onset.items()):
            a.sort()
            b.sort()
            if len(a) != len(b) or any(abs(x - y) > TOLERANCE_CENTS for x, y in zip(a, b)):
                problems.append("tune %s at %d: %s -> %s" % (tune, t, [round(x) for x in a], [round(y) for y in b]))
                break
    return problems


def tonvelt_preprocess(tonvelt, abp, out, postscript):
    switch = "-P" if postscript else "-M"
    proc = subprocess.run([tonvelt, "-E", switch + abp, "-o" + out], capture_output=True, timeout=120,
                          stdin=subprocess.DEVNULL)
    return proc.returncode == 0 and os.path.exists(out)


def tonvelt_can_do_sagittal(tonvelt, work):
    """True when tonvelt turns a Sagittal reference into a playable note for MIDI."""
    abp = os.path.join(work, "probe.abp")
    out = os.path.join(work, "probe.abc")
    with open(abp, "w") as f:
        f.write("X:1\nT:probe\nK:C\n[#F5] [:eC5] [bB4] |\n")
    if not tonvelt or not os.path.exists(tonvelt) or not tonvelt_preprocess(tonvelt, abp, out, False):
        return False
    with open(out, "rb") as f:
        text = f.read()
    return b"[#F5]" not in text and b"[:eC5]" not in text and re.search(rb"[_^][0-9]+/[0-9]+[A-Ga-g]", text) is not None


def check_midi(brevolt, tonvelt, tunes, sagittal):
    need("abc2midi", "midicsv")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        if sagittal and not tonvelt_can_do_sagittal(tonvelt, work):
            skip("tonvelt cannot yet preprocess Sagittal macro references for MIDI")
        for path in tunes:
            data = read_tune_file(path)
            original = os.path.join(work, "original.abc")
            converted = os.path.join(work, "converted.abc")
            with open(original, "wb") as f:
                f.write(data)
            if sagittal:
                abp = os.path.join(work, "converted.abp")
                with open(abp, "wb") as f:
                    f.write(run_brevolt(brevolt, data, False))
                if not tonvelt_preprocess(tonvelt, abp, converted, False):
                    failures.append("%s: tonvelt failed on the to_sagittal output" % path)
                    continue
            else:
                with open(converted, "wb") as f:
                    f.write(run_brevolt(brevolt, data, True))
            before = midi_notes(original, work, sagittal)
            after = midi_notes(converted, work, sagittal)
            if sagittal:
                retuned = retuned_tunes(data)
                for tune in sorted(retuned):
                    print("note: %s tune %s retunes abc2midi itself; its pitches are not compared" % (path, tune))
                problems = near_pairs(before, after, retuned)
            else:
                problems = same_pairs(before, after)
            failures += ["%s: %s" % (path, p) for p in problems]
    return failures


def ps_errors(abc_path, work):
    proc = subprocess.run(["abcm2ps", "-O", os.path.join(work, "out.ps"), abc_path], capture_output=True,
                          timeout=120, cwd=work)
    text = (proc.stdout + proc.stderr).decode("latin-1")
    # "Line too much shrunk" is about room on the staff, not about the text: the explicit accidental
    # that split_chords writes on every note widens the lines.
    return len([line for line in text.splitlines()
                if re.search(r"error", line, re.I) and "too much shrunk" not in line])


def check_ps(brevolt, tonvelt, tunes):
    need("abcm2ps")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        sagittal = tonvelt_can_do_sagittal(tonvelt, work)
        if not sagittal:
            print("note: tonvelt cannot yet preprocess Sagittal references; to_sagittal output not typeset")
        for path in tunes:
            data = read_tune_file(path)
            original = os.path.join(work, "original.abc")
            with open(original, "wb") as f:
                f.write(data)
            base = ps_errors(original, work)
            split = os.path.join(work, "split.abc")
            with open(split, "wb") as f:
                f.write(run_brevolt(brevolt, data, True))
            results = {"split_chords": ps_errors(split, work)}
            if sagittal:
                abp = os.path.join(work, "sag.abp")
                sag = os.path.join(work, "sag.abc")
                with open(abp, "wb") as f:
                    f.write(run_brevolt(brevolt, data, False))
                if tonvelt_preprocess(tonvelt, abp, sag, True):
                    results["to_sagittal"] = ps_errors(sag, work)
                else:
                    failures.append("%s: tonvelt failed on the to_sagittal output" % path)
            for mode, errors in results.items():
                if errors > base:
                    failures.append("%s (%s): %d abcm2ps errors, %d in the input" % (path, mode, errors, base))
    return failures


def main():
    check, brevolt, tonvelt = sys.argv[1:4]
    tunes = tunes_in(sys.argv[4:])
    if not tunes:
        skip("no tunes in %s (the abcmidi example tunes come with the Debian package abcmidi)" %
             " ".join(sys.argv[4:]))
    if check == "lines":
        failures = check_lines(brevolt, tunes)
    elif check in ("midi", "sagmidi"):
        failures = check_midi(brevolt, tonvelt, tunes, check == "sagmidi")
    else:
        failures = check_ps(brevolt, tonvelt, tunes)
    for failure in failures:
        print(failure)
    print("%s: %d tune files, %d problems" % (check, len(tunes), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
