#!/usr/bin/env python3
"""Runs the example commands that a document shows, as a reader would type them.

Usage: doc_commands.py TONVELT SOURCE_DIR DOCUMENT

The commands are the indented lines of the document that begin with "tonvelt -", "abcm2ps " or
"abc2midi ", run in order by the shell in one scratch folder in which examples/ and tunings/ are the
source tree's (read-only use) and in which tonvelt is the one built. Every command must end with
status 0; abcm2ps must report no error and abc2midi no error or warning (abcm2ps's notes on how full
a staff line is excepted). Exit 77 when abcm2ps or abc2midi is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import consumers as cs  # noqa: E402

COMMAND = re.compile(r"^(?: {4,}|\t)((?:tonvelt -|abcm2ps \S+\.abc|abc2midi \S+\.abc).*)$")


def commands(path):
    with open(path, encoding="utf-8") as f:
        return [m.group(1).strip() for m in map(COMMAND.match, f.read().splitlines()) if m]


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    exe, source, doc = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    cs.require("abcm2ps", "abc2midi")
    lines = commands(os.path.join(source, doc))
    if not lines:
        print("%s shows no commands" % doc)
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        bin_dir = os.path.join(tmp, "bin")
        os.mkdir(bin_dir)
        shutil.copy(exe, os.path.join(bin_dir, "tonvelt"))
        for folder in ("examples", "tunings"):
            os.symlink(os.path.join(source, folder), os.path.join(tmp, folder))
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        for line in lines:
            r = subprocess.run(["sh", "-c", line], cwd=tmp, env=env, capture_output=True, text=True,
                               errors="replace", timeout=120, stdin=subprocess.DEVNULL)
            out = r.stdout + r.stderr
            problems = [ln for ln in out.splitlines() if re.search(r"error|warning", ln, re.I) and
                        not re.search(r"Line (under|over)full", ln)]
            if r.returncode != 0 or problems:
                print("%s: %s\nstatus %d\n%s" % (doc, line, r.returncode, out[-2000:]))
                return 1
    print("%s: %d commands ran" % (doc, len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
