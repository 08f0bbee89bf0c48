#!/usr/bin/env python3
"""Lines of 100,000 characters through every reader and rewriter of both programs.

No path may cut or split a line. Each check runs a real binary on an input that holds a short line
and a long one made of the same unit repeated, and asserts the exact bytes: the long line comes out
as the short line's output repeated, or the whole run gives what the same run gives with short
lines. Paths: abp text with macro references (PostScript and MIDI), Sagittal references and code
forms (also for MIDI snapped to a scale whose period is 0.01 cents, each note almost a million
periods from degree 0), a long directive line, an included file, Scala file lines, tonvelt
input lines, a long command-line argument in the test file, brevolt in both modes.
Usage: long_lines.py TONVELT BREVOLT
"""
import os
import subprocess
import sys
import tempfile

LONG = 100000

TWELVE = "".join("x %s\n" % n for n in ("Do Di Re Ri Mi Fa Fi So Si La Li Ti".split()))


def repeat(unit):
    """The unit repeated to at least LONG characters, and the number of repetitions."""
    n = -(-LONG // len(unit))
    return unit * n, n


class Checks:
    def __init__(self, tonvelt, brevolt, work):
        self.tonvelt, self.brevolt, self.work = tonvelt, brevolt, work
        self.failures = []

    def write(self, name, text):
        with open(os.path.join(self.work, name), "w", newline="") as f:
            f.write(text)

    def run(self, what, program, args, stdin=""):
        name = os.path.basename(program)
        proc = subprocess.run([name] + args, executable=program, cwd=self.work, input=stdin.encode(),
                              capture_output=True, timeout=60)
        if proc.returncode != 0:
            self.failures.append("%s: status %d\n%s" % (what, proc.returncode, proc.stderr.decode()[-2000:]))
        return proc.stdout.decode(errors="surrogateescape")

    def expect(self, what, got, want):
        if got != want:
            at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
            self.failures.append("%s: %d characters, expected %d; first difference at %d:\n  got  %r\n  want %r" % (
                what, len(got), len(want), at, got[max(0, at - 40):at + 40], want[max(0, at - 40):at + 40]))

    def repeated_line(self, what, program, args, unit, head, stdin_file=None):
        """The abp file (or brevolt's input) holds head, the unit alone and the unit repeated; the
        output line of the long one must be that of the unit repeated."""
        long_line, n = repeat(unit)
        text = head + unit + "\n" + long_line + "\n"
        if stdin_file:
            self.write(stdin_file, text)
            out = self.run(what, program, args)
        else:
            out = self.run(what, program, args, text)
        lines = out.split("\n")
        if len(lines) < 3 or lines[-1] != "":
            self.failures.append("%s: output does not end in the two lines\n%s" % (what, out[-500:]))
            return
        self.expect(what, lines[-2], lines[-3] * n)
        if lines[-3] == unit:
            self.failures.append("%s: the unit was not rewritten at all: %r" % (what, unit))

    def same_as_short(self, what, program, args, long_files, short_files, stdin_long="", stdin_short=""):
        """A run whose inputs hold long lines gives what it gives with the same inputs in short lines."""
        for name, text in short_files.items():
            self.write(name, text)
        want = self.run(what + " (short lines)", program, args, stdin_short)
        for name, text in long_files.items():
            self.write(name, text)
        got = self.run(what, program, args, stdin_long)
        self.expect(what, got, want)


def main():
    tonvelt, brevolt = (os.path.abspath(p) for p in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as work:
        c = Checks(tonvelt, brevolt, work)
        c.write("tuning.txt", TWELVE)
        head = "X:1\nK:C\n"

        # abp text lines with macro references, for both targets.
        unit = "[Do]2 [Re] [Zz] [Mi'][So,]/2 | "
        c.repeated_line("abp line, MIDI", tonvelt, ["-ituning.txt", "-Msong.abp"], unit, head, "song.abp")
        c.repeated_line("abp line, PostScript", tonvelt, ["-ituning.txt", "-Psong.abp"], unit, head, "song.abp")

        # Sagittal references and code forms: code forms for PostScript; tempered notes and converted
        # code forms for MIDI; notes snapped to the scale, each almost a million periods away.
        unit = "[/|\\C5] [\\!E5]2 ^/168D =/134B, x [CEG] "
        c.repeated_line("Sagittal line, PostScript", tonvelt, ["-ituning.txt", "-S1", "-Psong.abp"], unit, head,
                        "song.abp")
        c.repeated_line("Sagittal line, MIDI", tonvelt, ["-ituning.txt", "-S1", "-Msong.abp"], unit, head,
                        "song.abp")
        c.write("snap.txt", "equaltemp: 12 0.01\nsagittalapprox: 12\n" + TWELVE)
        c.repeated_line("Sagittal line snapped to the scale, MIDI", tonvelt, ["-isnap.txt", "-S1", "-Msong.abp"],
                        "[/|\\C13]", head, "song.abp")

        # A directive line padded to 100,000 characters is one directive: nothing of it is written.
        pad = " " * LONG
        c.same_as_short("directive line", tonvelt, ["-ituning.txt", "-Msong.abp"],
                        {"song.abp": head + "%%tonvelt: delim: < >" + pad + "\n<Do> [Do]\n"},
                        {"song.abp": head + "%%tonvelt: delim: < >\n<Do> [Do]\n"})

        # An included file of long lines is copied byte for byte.
        long_line, _ = repeat("[Do] x ")
        c.write("inc.abc", long_line + "\n" + long_line)
        c.write("song.abp", head + "%%tonvelt: include: inc.abc\n")
        out = c.run("included file", tonvelt, ["-ituning.txt", "-Msong.abp"])
        c.expect("included file", out[out.find("% (tonvelt) File `inc.abc' included below:\n"):],
                 "% (tonvelt) File `inc.abc' included below:\n" + long_line + "\n" + long_line +
                 "% (tonvelt) File `inc.abc' included above.\n")

        # Scala file lines: a long description, a long comment, a pitch followed by long text
        # (digits that would read as pitches if the line were split).
        short = "! s.scl\nseven steps\n 3\n!\n200.0\n5/4\n2/1\n"
        long = ("! s.scl" + "!" * LONG + "\nseven steps" + "x" * LONG + "\n 3" + " 7" * LONG + "\n!" + pad +
                "\n200.0 " + "1" * LONG + "\n5/4" + pad + "9\n2/1\n")
        tuning = "inputscl: s.scl\nscala: out.scl\nx C\nx D\nx E\n"
        c.same_as_short("Scala file", tonvelt, ["-itun.txt", "-o-"], {"s.scl": long, "tun.txt": tuning},
                        {"s.scl": short, "tun.txt": tuning})

        # tonvelt input lines: a scale line of 100,000 characters keeps its first 63 (one degree,
        # not several), an option line with a long comment is one option.
        c.same_as_short("tonvelt input lines", tonvelt, ["-itun.txt"],
                        {"tun.txt": "equaltemp: 3 {" + "y" * LONG + "}\nx C" + pad + "y\nx D\nx E\n"},
                        {"tun.txt": "equaltemp: 3\nx C\nx D\nx E\n"})
        c.same_as_short("tonvelt input on standard input", tonvelt, [],
                        {}, {}, "x C" + pad + "y\nx D\n", "x C\nx D\n")

        # A command-line argument of 100,000 characters stands whole in the test file.
        arg = "outfreq: 0" + pad
        c.run("long argument", tonvelt, ["-ituning.txt", "range: 0 0", "testfile: t.abp", arg])
        with open(os.path.join(work, "t.abp")) as f:
            test_file = f.read()
        want = "COMMAND LINE: tonvelt -ituning.txt range: 0 0 testfile: t.abp " + arg + "\n"
        c.expect("long argument in the test file", test_file[test_file.find("COMMAND LINE: "):][:len(want)], want)

        # brevolt, both modes: a music line of bars that each start afresh.
        unit = "C ^F G _B c2 | [CEG] D =F/2 A,3/2 | "
        c.repeated_line("brevolt", brevolt, [], unit, head)
        c.repeated_line("brevolt split", brevolt, ["split"], unit, head)

    for f in c.failures:
        print(f)
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
