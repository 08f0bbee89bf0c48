#!/usr/bin/env python3
"""Standard output appended to one of tonvelt's own inputs (tonvelt -Msong.abp >> song.abp).

The run must refuse before it writes anything: reading back what it writes would make the abp file
grow without end, and appending to the input file would change it. Standard output that is no
regular file (/dev/null) is no input and the run goes on.
Usage: stdout_is_input.py TONVELT
"""
import os
import resource
import subprocess
import sys
import tempfile

TUNING = "equaltemp: 12\nrange: -1 1\n" + "".join("%d N%d\n" % (d, d) for d in range(12))
SONG = "X:1\nK:C\n" + "".join("[N0] [N1] [N2] line %d\n" % i for i in range(3000))


def limit_file_size():
    # A run that reads back what it writes stops at 20 MB instead of filling the disk.
    resource.setrlimit(resource.RLIMIT_FSIZE, (20 << 20, 20 << 20))


def run(tonvelt, work, args, stdout_name, mode):
    with open(os.path.join(work, stdout_name), mode) as out:
        return subprocess.run([tonvelt] + args, cwd=work, stdout=out, stderr=subprocess.PIPE,
                              timeout=60, preexec_fn=limit_file_size)


def main():
    tonvelt = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, text in (("tuning.txt", TUNING), ("song.abp", SONG)):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        cases = [(["-ituning.txt", "-Msong.abp"], "song.abp"), (["-ituning.txt", "-Msong.abp"], "tuning.txt"),
                 (["-ituning.txt"], "tuning.txt")]
        for args, target in cases:
            try:
                proc = run(tonvelt, work, args, target, "a")
            except subprocess.TimeoutExpired:
                failures.append("%s >> %s: the run did not end" % (" ".join(args), target))
                continue
            want = "\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'\n\n" % target
            if proc.returncode != 255 or want not in proc.stderr.decode():
                failures.append("%s >> %s: status %d, stderr %r" % (" ".join(args), target, proc.returncode,
                                                                     proc.stderr.decode()))
            with open(os.path.join(work, target)) as f:
                if f.read() != (SONG if target == "song.abp" else TUNING):
                    failures.append("%s >> %s: the input was changed" % (" ".join(args), target))
        proc = subprocess.run([tonvelt, "-ituning.txt", "-Msong.abp"], cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=60)
        if proc.returncode != 0:
            failures.append("output to /dev/null: status %d" % proc.returncode)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
