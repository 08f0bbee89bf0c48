#!/usr/bin/env python3
"""Typesets the test file of every shipped tuning as the manual says, in a folder that holds
nothing but the tuning: tonvelt -ituning.txt -ttest.abp, then tonvelt -ituning.txt -e -Ptest.abp,
then abcm2ps. Neither tonvelt nor abcm2ps may report an error or a warning (abcm2ps's about the room
on a line aside), so no format line of the test file looks for a file the folder does not hold.

usage: testfile_typeset.py TONVELT TUNINGS_FOLDER
Exits 77 (skipped) with a message when abcm2ps is missing.
"""
import glob
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

# abcm2ps's words about the room on a line, not about the text.
LAYOUT = re.compile(r"Line (under|over)full|too much shrunk")


def typeset(exe, tuning):
    """The problems of one tuning's test file, and its pages."""
    with tempfile.TemporaryDirectory() as work:
        with open(tuning, encoding="latin-1") as f:
            cs.write(os.path.join(work, "tuning.txt"), f.read())
        cs.run_tonvelt(exe, ["-ituning.txt", "-ttest.abp"], work)
        stderr = cs.run_tonvelt(exe, ["-ituning.txt", "-e", "-Ptest.abp", "-otest.abc"], work)
        problems = ["tonvelt: " + line for line in stderr.splitlines() if "WARNING" in line]
        r = cs.run(["abcm2ps", "-O", "test.ps", "test.abc"], work)
        out = r.stdout + r.stderr
        problems += ["abcm2ps: " + line for line in out.splitlines()
                     if re.search(r"error|warning", line, re.I) and not LAYOUT.search(line)]
        m = re.search(r"Output written on \S+ \((\d+) page", out)
        if r.returncode != 0 or not m:
            problems.append("abcm2ps: status %d, no output\n%s" % (r.returncode, out[-800:]))
        return problems, int(m.group(1)) if m else 0


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    exe, folder = os.path.abspath(argv[1]), argv[2]
    cs.require("abcm2ps")
    tunings = sorted(glob.glob(os.path.join(folder, "*.txt")))
    failed = 0
    for tuning in tunings:
        name = os.path.basename(tuning)
        try:
            problems, pages = typeset(exe, tuning)
        except cs.Failure as e:
            problems, pages = [str(e)], 0
        print("%s: %d pages, %s" % (name, pages, "%d problems" % len(problems) if problems else "clean"))
        for problem in problems[:5]:
            print("  " + problem)
        failed += bool(problems)
    print("%d tunings, %d with problems" % (len(tunings), failed))
    return 1 if failed or not tunings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
