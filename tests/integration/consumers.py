"""Helpers shared by the integration tests: running tonvelt and the programs that consume its output
(abcm2ps, Ghostscript, abc2midi, midicsv, Timidity++), reading notes back from MIDI files, and the
frequencies that tunings define, computed from the tunings themselves.
"""
import math
import os
import shutil
import subprocess
import sys

SKIP = 77

# Frequency of degree 0 (MIDI note 60, middle C, at A = 440 Hz) unless a tuning sets another.
MIDDLE_C = 440.0 * 2 ** (-9 / 12)
# Frequency of the Sagittal reference nominal D (MIDI note 62 at A = 440 Hz).
SAGITTAL_D = 440.0 * 2 ** (-7 / 12)

PACKAGES = {"abcm2ps": "abcm2ps", "gs": "ghostscript", "abc2midi": "abcmidi", "midicsv": "midicsv",
            "timidity": "timidity"}


class Failure(Exception):
    """A consumer or tonvelt failed, or a check did not hold."""


def require(*tools):
    """Ends the test with the skip status when one of the tools is not installed."""
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed (Debian package%s %s)" %
              (", ".join(missing), "s" if len(missing) > 1 else "", ", ".join(PACKAGES[t] for t in missing)))
        sys.exit(SKIP)


def cents(ratio):
    return 1200.0 * math.log2(ratio)


def run(args, cwd, timeout=120):
    """Runs a program in cwd and returns the CompletedProcess (text output, undecodable bytes replaced)."""
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout,
                          stdin=subprocess.DEVNULL)


def write(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def run_tonvelt(exe, args, cwd, limit_warning=False):
    """Runs tonvelt; a non-zero status or an ERROR message is a failure, and so is the warning that
    abcm2ps cannot typeset the output unless limit_warning allows it. Returns its standard error."""
    r = run([exe] + args, cwd)
    warned = not limit_warning and "WARNING: abcm2ps cannot typeset" in r.stderr
    if r.returncode != 0 or "ERROR" in r.stderr or warned:
        raise Failure("tonvelt %s: status %d\n%s" % (" ".join(args), r.returncode, r.stderr[-2000:]))
    return r.stderr


def scale_lines(size):
    """Scale lines naming degree i "n<i>" (alias column 1, the default one)."""
    return "".join("%d n%d\n" % (i, i) for i in range(size))


def degree_name(size, degree):
    """The macro name of a signed degree number: its name in period 0 with one octave mark per period."""
    period, step = divmod(degree, size)
    return "n%d" % step + ("'" * period if period > 0 else "," * -period)


def tune(title, notes, per_bar=8, head="", unit="1/8"):
    """An ABC tune in C with the notes (ABC or macro references) in bars of per_bar notes."""
    bars = [" ".join(notes[i:i + per_bar]) for i in range(0, len(notes), per_bar)]
    rest = len(notes) % per_bar
    if rest:
        bars[-1] += " z%d" % (per_bar - rest)
    return "X:1\nT:%s\nM:%d/%s\nL:%s\n%sK:C\n%s |]\n" % (title, per_bar, unit.split("/")[1], unit, head,
                                                     " |\n".join(bars))


def abc2midi(abc_path, cwd):
    """Turns an ABC file into a MIDI file with abc2midi; returns the MIDI file name."""
    mid = os.path.splitext(abc_path)[0] + ".mid"
    r = run(["abc2midi", abc_path, "-o", mid], cwd)
    out = r.stdout + r.stderr
    problems = [ln for ln in out.splitlines() if "error" in ln.lower() or "warning" in ln.lower()]
    if r.returncode != 0 or problems or not os.path.exists(os.path.join(cwd, mid)):
        raise Failure("abc2midi %s: status %d\n%s" % (abc_path, r.returncode, out[-2000:]))
    return mid


def midi_notes(mid, cwd):
    """Every note started in the MIDI file, in order, as (key, pitch bend of its channel) read with
    midicsv; the pitch bend of a channel is 8192 (centre) until a pitch bend event sets it."""
    r = run(["midicsv", mid], cwd)
    if r.returncode != 0:
        raise Failure("midicsv %s: status %d\n%s" % (mid, r.returncode, r.stderr))
    notes, bend = [], {}
    for line in r.stdout.splitlines():
        fields = [f.strip() for f in line.split(",")]
        if len(fields) < 5:
            continue
        kind = fields[2]
        if kind == "Pitch_bend_c":
            bend[(fields[0], fields[3])] = int(fields[4])
        elif kind == "Note_on_c" and int(fields[5]) > 0:
            notes.append((int(fields[4]), bend.get((fields[0], fields[3]), 8192)))
    return notes


def sounding_frequency(key, bend):
    """The frequency a General MIDI synthesizer plays for a key under a pitch bend with the default
    range of plus or minus two semitones (8192 is the centre, 4096 one semitone)."""
    return 440.0 * 2 ** ((key - 69 + (bend - 8192) / 4096.0) / 12.0)


def factorize(n):
    """The prime exponents of a positive integer, as a dict."""
    exps, p = {}, 2
    while n > 1:
        while n % p == 0:
            exps[p] = exps.get(p, 0) + 1
            n //= p
        p += 1
    return exps


def ratio_exponents(num, den):
    """Prime exponents of num/den, negative for the primes of the denominator."""
    exps = factorize(num)
    for p, e in factorize(den).items():
        exps[p] = exps.get(p, 0) - e
    return exps
