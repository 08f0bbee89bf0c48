#!/usr/bin/env python3
"""Plays and typesets the test file of a 31-degree equal temperament with the real tools.

usage: defs_play.py CHECK TONVELT
  midi  the test file, preprocessed for MIDI and played by abc2midi, sounds every defined degree
        once, in order, each within half a cent of its pitch in the temperament (names that end in
        a backslash included)
  ps    the test file, preprocessed for PostScript with abcm2ps accidentals, is typeset by abcm2ps
        and the PostScript runs in Ghostscript without errors
Exits 77 (skipped) with a message when a needed tool is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
STEP = 1200.0 / 31
LOW, HIGH = -7, 7

# Degree names: plain names and names ending in a backslash, which the test file must still play.
NAMES = ["C", "C\\", "C#", "Db", "D/", "D", "D\\", "D#", "Eb", "E/", "E", "Fb", "E#", "F", "F\\",
         "F#", "Gb", "G/", "G", "G\\", "G#", "Ab", "A/", "A", "A\\", "A#", "Bb", "B/", "B", "Cb'", "B#"]


def skip(message):
    print("SKIP: " + message)
    sys.exit(SKIP)


def run(args, cwd):
    proc = subprocess.run(args, cwd=cwd, capture_output=True, timeout=120)
    if proc.returncode != 0:
        print("%s failed (%d):\n%s" % (args[0], proc.returncode, proc.stderr.decode(errors="replace")))
        sys.exit(1)
    return proc


def write_tuning(work):
    lines = ["equaltemp: 31", "range: %d %d" % (LOW, HIGH)] + ["%d %s" % (i, n) for i, n in enumerate(NAMES)]
    with open(os.path.join(work, "tuning.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return HIGH - LOW + 1


def played_cents(csv_text):
    """Pitch of every note in cents above middle C, from the note number and the pitch bend before it."""
    bend = 8192
    pitches = []
    for line in csv_text.splitlines():
        fields = [x.strip() for x in line.split(",")]
        if len(fields) >= 5 and fields[2] == "Pitch_bend_c":
            bend = int(fields[4])
        elif len(fields) >= 6 and fields[2] == "Note_on_c" and int(fields[5]) > 0:
            pitches.append((int(fields[4]) - 60) * 100.0 + (bend - 8192) / 4096.0 * 100.0)
    return pitches


def check_midi(tonvelt, work):
    for tool in ("abc2midi", "midicsv"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    count = write_tuning(work)
    run([tonvelt, "-ituning.txt", "-ttest.abp"], work)
    run([tonvelt, "-ituning.txt", "-ptest.abp", "-oplay.abc"], work)
    run(["abc2midi", "play.abc", "-o", "play.mid"], work)
    csv = run(["midicsv", "play.mid"], work).stdout.decode()
    pitches = played_cents(csv)
    if len(pitches) != count:
        print("%d notes played, %d degrees defined" % (len(pitches), count))
        return 1
    for i, cents in enumerate(pitches):
        expect = (LOW + i) * STEP
        if abs(cents - expect) > 0.5:
            print("note %d sounds %.3f cents, expected %.3f" % (i, cents, expect))
            return 1
    return 0


def check_ps(tonvelt, work):
    for tool in ("abcm2ps", "gs"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    write_tuning(work)
    run([tonvelt, "-ituning.txt", "-ttest.abp"], work)
    run([tonvelt, "-ituning.txt", "abcm2ps: 4", "-Ptest.abp", "-ops.abc"], work)
    typeset = run(["abcm2ps", "ps.abc", "-O", "out.ps"], work)
    messages = (typeset.stdout + typeset.stderr).decode(errors="replace")
    if "error" in messages.lower():
        print(messages)
        return 1
    ghost = run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", "out.ps"], work)
    if ghost.stdout.strip() or ghost.stderr.strip():
        print((ghost.stdout + ghost.stderr).decode(errors="replace"))
        return 1
    return 0


def main():
    check, tonvelt = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        return {"midi": check_midi, "ps": check_ps}[check](tonvelt, work)


if __name__ == "__main__":
    sys.exit(main())
