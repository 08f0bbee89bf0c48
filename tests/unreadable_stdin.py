#!/usr/bin/env python3
"""Standard input that cannot be read is an error, not empty input, for both programs.

Each case runs one program in a fresh folder with standard input on a folder (< .) or closed (<&-),
and checks the exit status, the message and that no file was written.
Usage: unreadable_stdin.py TONVELT BREVOLT
"""
import os
import subprocess
import sys
import tempfile

# program, arguments, how standard input is given, expected status, expected message
CASES = [
    ("tonvelt", ["-oout.abc"], "folder", 1, "ERROR: Cannot read standard input: Is a directory"),
    ("tonvelt", ["-oout.abc"], "closed", 1, "ERROR: Cannot read standard input: Bad file descriptor"),
    ("brevolt", [], "folder", 255, "\nERROR: Cannot read standard input: Is a directory"),
    ("brevolt", ["split"], "closed", 255, "\nERROR: Cannot read standard input: Bad file descriptor"),
]


def run(binary, args, stdin, work):
    if stdin == "folder":
        fd = os.open(work, os.O_RDONLY)
        try:
            return subprocess.run([binary] + args, stdin=fd, capture_output=True, cwd=work, timeout=60)
        finally:
            os.close(fd)
    return subprocess.run([binary] + args, capture_output=True, cwd=work, timeout=60,
                          preexec_fn=lambda: os.close(0))


def main(argv):
    programs = {"tonvelt": os.path.abspath(argv[1]), "brevolt": os.path.abspath(argv[2])}
    failures = []
    for program, args, stdin, status, message in CASES:
        with tempfile.TemporaryDirectory() as work:
            proc = run(programs[program], args, stdin, work)
            err = proc.stderr.decode(errors="replace")
            name = "%s %s with standard input %s" % (program, " ".join(args), stdin)
            if proc.returncode != status:
                failures.append("%s: status %d, not %d\n%s" % (name, proc.returncode, status, err))
            if message not in err:
                failures.append("%s: no %r in\n%s" % (name, message, err))
            if proc.stdout or os.listdir(work):
                failures.append("%s: wrote %r and %s" % (name, proc.stdout[:200], os.listdir(work)))
    print("\n".join(failures) if failures else "unreadable standard input is reported")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
