#!/usr/bin/env python3
"""Makes the reasons of skipped tests visible in ctest's normal output.

ctest shows a skipped test as "Skipped" and keeps what it printed for -V. Tests that may skip run
through this script, which passes their output and exit status on and, when the status is the skip
status 77, adds the test's name and its "SKIP:" line to a notes file. ctest clears the file before
the run and prints it after the summary (CTestCustom.cmake, written by tests/CMakeLists.txt).
A ctest started by a test (ctest --show-only, to list the tests) runs these steps too: with
SKIP_NOTE_NESTED set in its environment they leave the notes of the run around it alone.

Usage:
  skip_note.py run NOTES NAME COMMAND [ARG ...]
  skip_note.py clear NOTES
  skip_note.py show NOTES
"""
import os
import subprocess
import sys

SKIP = 77
NESTED = "SKIP_NOTE_NESTED"


def run(notes, name, command):
    proc = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sys.stdout.buffer.write(proc.stdout)
    sys.stdout.flush()
    if proc.returncode == SKIP:
        lines = proc.stdout.decode(errors="replace").splitlines()
        reasons = [line[len("SKIP:"):].strip() for line in lines if line.startswith("SKIP:")]
        try:
            os.makedirs(os.path.dirname(os.path.abspath(notes)), exist_ok=True)
            with open(notes, "a", encoding="utf-8") as f:
                f.write("  %s: %s\n" % (name, reasons[-1] if reasons else "no reason given"))
        except OSError as e:
            print("skip_note.py: cannot record the reason in %s: %s" % (notes, e))
    return proc.returncode


def main(argv):
    if len(argv) >= 5 and argv[1] == "run":
        return run(argv[2], argv[3], argv[4:])
    if len(argv) == 3 and argv[1] in ("clear", "show") and os.environ.get(NESTED):
        return 0
    if len(argv) == 3 and argv[1] == "clear":
        if os.path.exists(argv[2]):
            os.remove(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "show":
        if os.path.exists(argv[2]):
            with open(argv[2], encoding="utf-8") as f:
                notes = f.read()
            os.remove(argv[2])
            if notes:
                print("Skipped tests and why:\n" + notes, end="")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
