#!/usr/bin/env python3
"""Both programs run out of memory (ulimit -v 65536) on a line of 90 MB after 1.6 MB of short lines.

The run ends with a clear message and status 255, and leaves every file as it was and no temporary,
standard output appended to a file too (brevolt takes back the lines it wrote before the long one).
brevolt's split_chords mode holds a tune body of a million and a half one-note lines (3 MB) within
the same limit: a few bytes a line besides the text.
A build that cannot run under a memory limit at all (the sanitizers reserve terabytes of address
space) skips.
Usage: out_of_memory.py TONVELT BREVOLT
"""
import os
import resource
import subprocess
import sys
import tempfile

LIMIT = 64 << 20
TUNING = b"equaltemp: 12\nrange: -1 1\n" + b"".join(b"%d N%d\n" % (d, d) for d in range(12))
OLD = b"% what an earlier run wrote\n"
MESSAGE = "\nERROR: Out of memory\n\n"


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run(binary, args, work, stdin, stdout):
    return subprocess.run([binary] + args, cwd=work, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=120, preexec_fn=limit_memory)


def main():
    tonvelt, brevolt = (os.path.abspath(p) for p in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as work:
        if run(tonvelt, ["-i-"], work, subprocess.DEVNULL, subprocess.DEVNULL).returncode != 0:
            print("SKIP: this build does not run under a limit of 64 MB of address space (sanitizers reserve more)")
            return 77
        with open(os.path.join(work, "tuning.txt"), "wb") as f:
            f.write(TUNING)
        with open(os.path.join(work, "huge.abp"), "wb") as f:
            # Lines enough before the long one that some output has been written when memory runs out.
            f.write(b"X:1\nK:C\n" + b"[N0] [N1] a line\n" * 100000 + b"[N0]" * (90 << 18) + b"\n")
        failures = []
        # program, arguments, standard input; standard output is the file stdout.txt.
        cases = [("tonvelt", ["-ituning.txt", "-Mhuge.abp", "-oout.abc", "-tt.abp"], None),
                 ("tonvelt", ["-ituning.txt", "-Mhuge.abp"], None),
                 ("brevolt", [], "huge.abp"), ("brevolt", ["split"], "huge.abp")]
        for program, args, stdin_name in cases:
            shown = " ".join([program] + args)
            for name in ("out.abc", "t.abp", "stdout.txt"):
                with open(os.path.join(work, name), "wb") as f:
                    f.write(OLD)
            stdin = open(os.path.join(work, stdin_name), "rb") if stdin_name else subprocess.DEVNULL
            with open(os.path.join(work, "stdout.txt"), "ab") as out:
                proc = run(tonvelt if program == "tonvelt" else brevolt, args, work, stdin, out)
            if stdin_name:
                stdin.close()
            err = proc.stderr.decode(errors="replace")
            if proc.returncode != 255 or MESSAGE not in err:
                failures.append("%s: status %d, stderr %r" % (shown, proc.returncode, err[-300:]))
            for name in ("out.abc", "t.abp", "stdout.txt"):
                with open(os.path.join(work, name), "rb") as f:
                    if f.read() != OLD:
                        failures.append("%s: %s was changed" % (shown, name))
            failures += ["%s: temporary %s left" % (shown, n) for n in os.listdir(work) if n.startswith(".tonvelt-")]
        with open(os.path.join(work, "lines.abc"), "wb") as f:
            f.write(b"X:1\nK:C\n" + b"C\n" * 1500000)
        with open(os.path.join(work, "lines.abc"), "rb") as stdin:
            proc = run(brevolt, ["split"], work, stdin, subprocess.PIPE)
        if proc.returncode != 0 or proc.stdout.split(b"\n").count(b"=C") != 1500000:
            failures.append("brevolt split, 1,500,000 lines: status %d, stderr %r" % (
                proc.returncode, proc.stderr.decode(errors="replace")[-300:]))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
