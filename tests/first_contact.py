#!/usr/bin/env python3
"""What a newcomer at a terminal meets: help and version that read nothing, and a program that says
so before it waits for standard input at a terminal, while pipes see nothing new.

  first_contact.py TONVELT BREVOLT
"""
import os
import pty
import select
import subprocess
import sys
import tempfile

TUNING = b"equaltemp: 5\n0 C\n1 D\n2 E\n3 G\n4 A\n"
TUNE = b"X:1\nT:t\nL:1/4\nK:C\n^C D [CEG]2 |]\n"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run_held_stdin(argv):
    """Runs with standard input a pipe that is never closed: a program that reads it would wait."""
    read_end, write_end = os.pipe()
    try:
        proc = subprocess.run(argv, stdin=read_end, capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        return None
    finally:
        os.close(read_end)
        os.close(write_end)
    return proc


def run_on_terminal(argv, data):
    """Runs with standard input a terminal on which data is typed, then Ctrl-D."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(argv, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(slave)
    # Typed line by line as a user would, then Ctrl-D at the start of a line ends the input.
    for line in data.splitlines(keepends=True):
        os.write(master, line)
    os.write(master, b"\x04")
    out, err = b"", b""
    try:
        out, err = proc.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        failures.append("%s did not end after Ctrl-D on a terminal" % argv)
    # The terminal echoes what was typed; read it away before closing.
    while select.select([master], [], [], 0)[0]:
        try:
            if not os.read(master, 4096):
                break
        except OSError:
            break
    os.close(master)
    return proc.returncode, out, err


def help_and_version(tonvelt, brevolt):
    for name, program in (("tonvelt", tonvelt), ("brevolt", brevolt)):
        texts = {}
        for flag in ("-h", "--help", "--version"):
            proc = run_held_stdin([program, flag])
            check(proc is not None, "%s %s waits for standard input" % (name, flag))
            if proc is None:
                continue
            check(proc.returncode == 0, "%s %s: status %d" % (name, flag, proc.returncode))
            check(proc.stderr == b"", "%s %s writes to standard error: %r" % (name, flag, proc.stderr))
            texts[flag] = proc.stdout
        if len(texts) < 3:
            continue
        check(texts["-h"] == texts["--help"], "%s: -h and --help differ" % name)
        for word in ("Usage: %s" % name, "share/doc/tonvelt/tonvelt.txt", "man %s" % name, "--version"):
            check(word.encode() in texts["--help"], "%s --help does not say %r" % (name, word))
        check(texts["--version"].startswith(("%s 1.0" % name).encode()),
              "%s --version: %r" % (name, texts["--version"][:60]))
    # Help wins over every other argument: none of them is read or checked.
    proc = run_held_stdin([tonvelt, "-inothing.txt", "--help", "-x"])
    check(proc is not None and proc.returncode == 0 and b"Usage: tonvelt" in proc.stdout,
          "tonvelt -inothing.txt --help -x does not print the help")


def terminal_notice(tonvelt, brevolt):
    runs = (
        ([tonvelt], TUNING, b"tonvelt: reading the tonvelt input (option lines, scale lines) from the terminal; "
                            b"end it with Ctrl-D (tonvelt -h for help)\n"),
        ([tonvelt, "-ituning.txt"], None, None),
        ([brevolt], TUNE, b"brevolt: reading ABC tunes from the terminal; end them with Ctrl-D "
                          b"(brevolt -h for help)\n"),
        ([brevolt, "split"], TUNE, b"brevolt: reading ABC tunes from the terminal; end them with Ctrl-D "
                                   b"(brevolt -h for help)\n"),
    )
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "tuning.txt"), "wb") as f:
            f.write(TUNING)
        os.chdir(work)
        for argv, data, notice in runs:
            piped = subprocess.run(argv, input=data or b"", capture_output=True, timeout=20)
            status, out, err = run_on_terminal(argv, data or b"")
            what = " ".join(os.path.basename(a) for a in argv)
            check(status == piped.returncode == 0, "%s: status %s on a terminal, %d from a pipe"
                  % (what, status, piped.returncode))
            check(out == piped.stdout, "%s: standard output differs between a terminal and a pipe" % what)
            if notice is None:
                # Standard input is not read: nothing is said about it.
                check(err == piped.stderr, "%s: says something new on a terminal: %r" % (what, err))
                continue
            check(notice not in piped.stderr, "%s: a pipe sees the terminal notice" % what)
            check(notice in err, "%s: no notice on the terminal:\n%s" % (what, err.decode(errors="replace")))
            check(err.replace(notice, b"", 1) == piped.stderr,
                  "%s: on a terminal, more than the notice is new:\n%s" % (what, err.decode(errors="replace")))


def main():
    tonvelt, brevolt = (os.path.abspath(p) for p in sys.argv[1:3])
    help_and_version(tonvelt, brevolt)
    terminal_notice(tonvelt, brevolt)
    if failures:
        print("\n".join(failures))
        return 1
    print("help, version and terminal notices as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
