#!/usr/bin/env python3
"""Renders tonvelt's MIDI output with Timidity++ retuned by the frequency table that tonvelt writes
(`timidity:` option), and listens to the result: Timidity++ must load the table and write a WAV file
without an error, and each long note of the tune must sound at the frequency of its 19-tone degree
(measured from the audio, within 5 cents), not at the 12-tone pitch of its MIDI key.

Usage: timidity_table.py TONVELT

Exit 77 when abc2midi, midicsv or timidity is missing, or no Timidity++ patch set (freepats) is installed.
"""
import os
import struct
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

SIZE = 19
DEGREES = [0, 9, -4, 14, 19, 25]
SECONDS = 1.0  # length of each note (a whole note at 240 quarter notes a minute)
TOLERANCE = 5.0  # cents: the accuracy of the pitch measured from the audio
FREEPATS = "/etc/timidity/freepats.cfg"


def expected(degree):
    return cs.MIDDLE_C * 2 ** (degree / SIZE)


def read_mono(path):
    """Samples of a 16-bit WAV file with its channels summed, and the sample rate."""
    with wave.open(path) as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = w.readframes(w.getnframes())
    if width != 2:
        raise cs.Failure("WAV sample width %d, expected 16 bits" % (8 * width))
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return [sum(values[i:i + channels]) for i in range(0, len(values), channels)], rate


def fundamental(x, rate, fmin=150.0, fmax=1200.0, threshold=0.15):
    """The fundamental frequency of a stretch of samples (the YIN difference function: the first dip
    of the cumulative mean normalised difference below the threshold, refined by a parabola)."""
    window = len(x) // 2
    lo, hi = int(rate / fmax), int(rate / fmin) + 2
    diff = [0.0] * (hi + 2)
    for lag in range(1, hi + 2):
        diff[lag] = sum((x[j] - x[j + lag]) ** 2 for j in range(window))
    norm, total = [1.0] * (hi + 2), 0.0
    for lag in range(1, hi + 2):
        total += diff[lag]
        norm[lag] = diff[lag] * lag / total if total else 1.0
    lag = next((t for t in range(lo, hi) if norm[t] < threshold), None)
    if lag is None:
        lag = min(range(lo, hi), key=lambda t: norm[t])
    while lag + 1 < hi and norm[lag + 1] < norm[lag]:
        lag += 1
    a, b, c = norm[lag - 1], norm[lag], norm[lag + 1]
    bend = a - 2 * b + c
    return rate / (lag + (0.5 * (a - c) / bend if bend else 0.0))


def render(mid, cwd):
    """Renders the MIDI file with the frequency table; returns the WAV file name."""
    config = ["-c", FREEPATS] if os.path.exists(FREEPATS) else []
    r = cs.run(["timidity"] + config + ["-Z", "table.txt", "-Ow", "-o", "song.wav", mid], cwd)
    # The packaged default configuration names a sound font that may not be installed; such lines
    # about configuration files are not about this run.
    problems = [ln for ln in r.stderr.splitlines() if ln.strip() and ".cfg" not in ln]
    if "Error reading configuration" in r.stderr:
        print("SKIP: Timidity++ has no usable patch set (Debian package freepats)")
        sys.exit(cs.SKIP)
    wav = os.path.join(cwd, "song.wav")
    if r.returncode != 0 or problems or not os.path.exists(wav) or os.path.getsize(wav) <= 44:
        raise cs.Failure("timidity: status %d\n%s%s" % (r.returncode, r.stdout[-1000:], r.stderr[-1000:]))
    return wav


def check_table(path):
    """The table holds 128 frequencies in thousandths of a hertz, key 60 + d playing degree d."""
    with open(path) as f:
        values = [int(ln) for ln in f if ln.strip() and not ln.startswith("#")]
    if len(values) != 128:
        raise cs.Failure("table.txt holds %d frequencies, not 128" % len(values))
    for key, value in enumerate(values):
        error = cs.cents(value / 1000.0 / expected(key - 60))
        if abs(error) > 0.1:
            raise cs.Failure("table.txt: key %d is %d mHz, %+.3f cents from degree %d" % (key, value, error, key - 60))


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    exe = os.path.abspath(argv[1])
    cs.require("abc2midi", "midicsv", "timidity")
    start = time.monotonic()
    notes = ["[%s]" % cs.degree_name(SIZE, d) for d in DEGREES]
    with tempfile.TemporaryDirectory() as tmp:
        cs.write(os.path.join(tmp, "tuning.txt"), "equaltemp: %d\ntimidity: table.txt\n" % SIZE + cs.scale_lines(SIZE))
        cs.write(os.path.join(tmp, "song.abp"),
                 cs.tune("Timidity test", notes, per_bar=1, unit="1/1", head="Q:1/4=240\n%%MIDI program 79\n"))
        try:
            cs.run_tonvelt(exe, ["-ituning.txt", "-psong.abp", "-osong.abc"], tmp)
            check_table(os.path.join(tmp, "table.txt"))
            played = cs.midi_notes(cs.abc2midi("song.abc", tmp), tmp)
            keys = [key for key, _ in played]
            if keys != [60 + d for d in DEGREES]:
                raise cs.Failure("keys %s played, expected %s" % (keys, [60 + d for d in DEGREES]))
            samples, rate = read_mono(render("song.mid", tmp))
            measured = []
            for i, d in enumerate(DEGREES):
                at = int((i + 0.4) * SECONDS * rate)
                f = fundamental(samples[at:at + int(0.06 * rate)], rate)
                error = cs.cents(f / expected(d))
                measured.append(abs(error))
                if abs(error) > TOLERANCE:
                    raise cs.Failure("degree %d (key %d): sounds %.2f Hz, expected %.2f Hz (%+.1f cents; "
                                     "the key's 12-tone pitch is %.2f Hz)" %
                                     (d, 60 + d, f, expected(d), error, cs.sounding_frequency(60 + d, 8192)))
        except cs.Failure as e:
            print("timidity: %s" % e)
            return 1
    print("timidity: %d notes rendered in tune within %.2f cents (limit %.0f) in %.2f s" %
          (len(DEGREES), max(measured), TOLERANCE, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
