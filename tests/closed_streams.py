#!/usr/bin/env python3
"""Both programs started with standard input, output or error closed (<&-, >&-, 2>&-).

No file that a run opens may take the place of a closed standard stream: the warnings must not go into
the output file (2>&-), and the abp file must not become standard output (>&-). A closed standard
output that the run does not use is no error; one that it writes to is, as before, also by a name
such as /dev/stdout.
Usage: closed_streams.py TONVELT BREVOLT
"""
import os
import subprocess
import sys
import tempfile

# An input line that is read as a scale line with a warning on standard error.
TUNING = b"equaltemp: 12\nrange: -1 1\n" + b"".join(b"%d N%d\n" % (d, d) for d in range(12)) + b"warnme: 3\n"
# A directive whose message is written while the output is being written.
SONG = b"X:1\nK:C\n[N0] [N1]\n%%tonvelt: include: missing.abp\n"
TUNE = b"X:1\nK:C\n[CEG]2 c2 |\n"
BAD_FD = "Cannot write standard output: Bad file descriptor"


def closing(fd):
    return lambda: os.close(fd)


# program, arguments, standard input (a file name or None), the descriptor closed, expected status, a
# text standard error must hold (None when it is closed), and for out.abc a test on its bytes (ABSENT:
# it must not be there).
ABSENT = "absent"
CASES = [
    ("tonvelt", ["-ituning.txt", "-Psong.abp", "-oout.abc"], None, 2, 0, None,
     lambda b: b"ERROR" not in b and b"missing.abp" not in b and b"\nK:C\n" in b),
    ("tonvelt", ["-ituning.txt", "-Psong.abp", "-oout.abc"], None, 1, 0, "OUTPUT FILE GENERATED: `out.abc'",
     lambda b: b"\nK:C\n=C ^C\n" in b),
    ("tonvelt", ["-ituning.txt", "-oout.abc"], None, 0, 0, "OUTPUT FILE GENERATED: `out.abc'",
     lambda b: b"#define" in b),
    ("tonvelt", ["-ituning.txt", "-Psong.abp"], None, 1, 255, BAD_FD, None),
    ("tonvelt", ["-h"], None, 1, 255, BAD_FD, None),
    # A name that leads to a closed stream (/dev/stdout, /dev/fd/1, /dev/stdin) names no file: the
    # /dev/null that stands in its place is neither written nor read.
    ("tonvelt", ["-ituning.txt", "-Psong.abp", "-oout.abc", "-t/dev/stdout"], None, 1, 255,
     "ERROR: CANNOT OPEN TEST FILE /dev/stdout FOR WRITING: Bad file descriptor", ABSENT),
    ("tonvelt", ["-ituning.txt", "-o/dev/stdout"], None, 1, 255,
     "ERROR: Cannot open output (-o) file \"/dev/stdout\": Bad file descriptor", None),
    ("tonvelt", ["-ituning.txt", "timidity: /dev/fd/1", "-oout.abc"], None, 1, 255,
     "ERROR: CANNOT OPEN FILE /dev/fd/1 FOR WRITING (`timidity:'): Bad file descriptor", ABSENT),
    ("tonvelt", ["-i/dev/stdin", "-oout.abc"], None, 0, 1,
     "ERROR: Cannot open input (-i) file \"/dev/stdin\": Bad file descriptor", ABSENT),
    ("brevolt", [], "tune.abc", 1, 255, BAD_FD, None),
    ("brevolt", ["split"], "tune.abc", 2, 0, None, None),
]


def main():
    programs = {"tonvelt": os.path.abspath(sys.argv[1]), "brevolt": os.path.abspath(sys.argv[2])}
    failures = []
    for program, args, stdin_name, closed, status, err_text, out_test in CASES:
        shown = "%s %s %s&-" % (program, " ".join(args), {0: "<", 1: ">", 2: "2>"}[closed])
        with tempfile.TemporaryDirectory() as work:
            for name, data in (("tuning.txt", TUNING), ("song.abp", SONG), ("tune.abc", TUNE)):
                with open(os.path.join(work, name), "wb") as f:
                    f.write(data)
            stdin = open(os.path.join(work, stdin_name), "rb") if stdin_name else subprocess.DEVNULL
            proc = subprocess.run([programs[program]] + args, cwd=work, stdin=stdin, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, timeout=60, preexec_fn=closing(closed))
            if stdin_name:
                stdin.close()
            err = proc.stderr.decode(errors="replace")
            if proc.returncode != status or (err_text is not None and err_text not in err):
                failures.append("%s: status %d, stderr %r" % (shown, proc.returncode, err))
            for name, data in (("song.abp", SONG), ("tune.abc", TUNE), ("tuning.txt", TUNING)):
                with open(os.path.join(work, name), "rb") as f:
                    if f.read() != data:
                        failures.append("%s: %s was changed" % (shown, name))
            if out_test == ABSENT:
                if os.path.exists(os.path.join(work, "out.abc")):
                    failures.append("%s: out.abc was written" % shown)
            elif out_test:
                path = os.path.join(work, "out.abc")
                got = open(path, "rb").read() if os.path.exists(path) else None
                if got is None or not out_test(got):
                    failures.append("%s: out.abc holds %r" % (shown, got if got is None else got[:200]))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
