#!/usr/bin/env python3
"""Standard output that is one of the run's own files, which only the shell can arrange.

Appended (>>) or written in place (1<>) to an input of tonvelt (standard input, -i, the abp file, an
included file, the Scala file), to a file that tonvelt writes by name, or to brevolt's standard input:
the run must be refused before it writes anything, the file keeping its bytes, since reading back what
it writes would make it grow without end. Names such as /dev/stdout and /proc/self/fd/1 are standard output itself.
Standard output that is no regular file (/dev/null) is no such file and the run goes on.
Usage: stdout_is_input.py TONVELT BREVOLT
"""
import os
import resource
import subprocess
import sys
import tempfile

TUNING = "equaltemp: 12\nrange: -1 1\n" + "".join("%d N%d\n" % (d, d) for d in range(12))
SONG = "X:1\nK:C\n" + "".join("[N0] [N1] [N2] line %d\n" % i for i in range(3000))
INCLUDING = "X:1\nK:C\n[N0] [N1]\n%%tonvelt: include: inc.abp\n[N2]\n"
INCLUDED = "% a file that the abp includes\n"
SCALA = "! the scale\nfive notes\n 5\n!\n 240.0\n 480.0\n 720.0\n 960.0\n 2/1\n"
SCALED = "inputscl: five.scl\n" + "".join("%d N%d\n" % (d, d) for d in range(5))
TUNE = "X:1\nK:C\n" + "".join("[CEG]2 c2 | d2 [DF]2 | line %d\n" % i for i in range(3000))
FILES = {"tuning.txt": TUNING, "song.abp": SONG, "including.abp": INCLUDING, "inc.abp": INCLUDED,
         "tune.abc": TUNE, "five.scl": SCALA, "scaled.txt": SCALED, "out.abc": "% the old output\n"}

SAME = "\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'\n\n"
STDIN_SAME = "\nERROR: STANDARD INPUT AND STANDARD OUTPUT ARE THE SAME FILE\n\n"
WRITTEN = "\nERROR: STANDARD OUTPUT IS THE FILE `%s' THAT THIS RUN WRITES\n\n"

# program, arguments, the file standard output goes to, how ("a" for >>, "r+" for 1<>), the file
# standard input comes from (None: empty), the message.
CASES = [
    ("tonvelt", ["-ituning.txt", "-Msong.abp"], "song.abp", "a", None, SAME % "song.abp"),
    ("tonvelt", ["-ituning.txt", "-Msong.abp"], "tuning.txt", "a", None, SAME % "tuning.txt"),
    ("tonvelt", ["-ituning.txt"], "tuning.txt", "a", None, SAME % "tuning.txt"),
    ("tonvelt", ["-ituning.txt"], "tuning.txt", "r+", None, SAME % "tuning.txt"),
    ("tonvelt", ["-ituning.txt", "-Msong.abp"], "song.abp", "r+", None, SAME % "song.abp"),
    ("tonvelt", [], "tuning.txt", "a", "tuning.txt", STDIN_SAME),
    ("tonvelt", [], "tuning.txt", "r+", "tuning.txt", STDIN_SAME),
    ("tonvelt", ["-Msong.abp"], "tuning.txt", "a", "tuning.txt", STDIN_SAME),
    ("tonvelt", ["-ituning.txt", "-Mincluding.abp"], "inc.abp", "a", None, SAME % "inc.abp"),
    ("tonvelt", ["-ituning.txt", "-Mincluding.abp"], "inc.abp", "r+", None, SAME % "inc.abp"),
    ("tonvelt", ["-ituning.txt", "-o/dev/stdout", "-Mincluding.abp"], "inc.abp", "a", None, SAME % "inc.abp"),
    ("tonvelt", ["-ituning.txt", "timidity: /dev/stdout", "-Mincluding.abp", "-oout.abc"], "inc.abp", "a", None,
     SAME % "inc.abp"),
    ("tonvelt", ["-ituning.txt", "-t/proc/self/fd/1", "-Mincluding.abp", "-oout.abc"], "inc.abp", "a", None,
     SAME % "inc.abp"),
    ("tonvelt", ["-ituning.txt", "-t/dev/stdout", "-Mincluding.abp", "-oout.abc"], "inc.abp", "r+", None,
     SAME % "inc.abp"),
    ("tonvelt", ["-iscaled.txt"], "five.scl", "a", None, SAME % "five.scl"),
    ("tonvelt", ["-Mincluding.abp"], "five.scl", "r+", "scaled.txt", SAME % "five.scl"),
    ("tonvelt", ["-ituning.txt", "-oout.abc"], "out.abc", "a", None, WRITTEN % "out.abc"),
    ("brevolt", [], "tune.abc", "a", "tune.abc", STDIN_SAME),
    ("brevolt", [], "tune.abc", "r+", "tune.abc", STDIN_SAME),
    ("brevolt", ["split"], "tune.abc", "a", "tune.abc", STDIN_SAME),
    ("brevolt", ["split"], "tune.abc", "r+", "tune.abc", STDIN_SAME),
]


def limit_file_size():
    # A run that reads back what it writes stops at 20 MB instead of filling the disk.
    resource.setrlimit(resource.RLIMIT_FSIZE, (20 << 20, 20 << 20))


def run(binary, work, args, stdout_name, mode, stdin_name):
    stdin = open(os.path.join(work, stdin_name), "rb") if stdin_name else subprocess.DEVNULL
    try:
        with open(os.path.join(work, stdout_name), mode) as out:
            return subprocess.run([binary] + args, cwd=work, stdin=stdin, stdout=out, stderr=subprocess.PIPE,
                                  timeout=60, preexec_fn=limit_file_size)
    finally:
        if stdin_name:
            stdin.close()


def main():
    programs = {"tonvelt": os.path.abspath(sys.argv[1]), "brevolt": os.path.abspath(sys.argv[2])}
    failures = []
    for program, args, target, mode, stdin_name, want in CASES:
        shown = "%s %s %s %s%s" % (program, " ".join(args), ">>" if mode == "a" else "1<>", target,
                                  " < " + stdin_name if stdin_name else "")
        with tempfile.TemporaryDirectory() as work:
            for name, text in FILES.items():
                with open(os.path.join(work, name), "w") as f:
                    f.write(text)
            try:
                proc = run(programs[program], work, args, target, mode, stdin_name)
            except subprocess.TimeoutExpired:
                failures.append("%s: the run did not end" % shown)
                continue
            if proc.returncode != 255 or want not in proc.stderr.decode():
                failures.append("%s: status %d, stderr %r" % (shown, proc.returncode, proc.stderr.decode()))
            for name, text in FILES.items():
                with open(os.path.join(work, name)) as f:
                    if f.read() != text:
                        failures.append("%s: %s was changed" % (shown, name))
            if any(n.startswith(".tonvelt-") for n in os.listdir(work)):
                failures.append("%s: a temporary was left" % shown)
    with tempfile.TemporaryDirectory() as work:
        for name, text in FILES.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        for program, args in (("tonvelt", ["-ituning.txt", "-Msong.abp"]), ("brevolt", [])):
            with open(os.path.join(work, "tune.abc")) as tune:
                proc = subprocess.run([programs[program]] + args, cwd=work, stdin=tune,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
            if proc.returncode != 0:
                failures.append("%s to /dev/null: status %d" % (program, proc.returncode))
        # /dev/null read, written as standard output and named as a side file at once loses nothing.
        proc = subprocess.run([programs["tonvelt"], "-ituning.txt", "-t/dev/null"], cwd=work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=60)
        if proc.returncode != 0:
            failures.append("-t/dev/null < /dev/null > /dev/null: status %d, %s" %
                            (proc.returncode, proc.stderr.decode(errors="replace").strip()[:120]))
        # Standard output named by /dev/stdout is written once the run has succeeded, to where it points.
        with open(os.path.join(work, "out.abc"), "a") as out:
            proc = subprocess.run([programs["tonvelt"], "-ituning.txt", "-o/dev/stdout", "-t/dev/null"], cwd=work,
                                  stdout=out, stderr=subprocess.PIPE, timeout=60)
        with open(os.path.join(work, "out.abc")) as f:
            text = f.read()
        if proc.returncode != 0 or not text.startswith(FILES["out.abc"] + "#\n") or "#define" not in text:
            failures.append("-o/dev/stdout >> out.abc: status %d, %r" % (proc.returncode, text[:80]))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
