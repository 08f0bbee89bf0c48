#!/usr/bin/env python3
"""Runs one end-to-end case folder and compares its results byte for byte.

A case folder holds:
  args             one argument per line (optional; no file means no arguments)
  program          "tonvelt" (default) or "brevolt"
  stdin            bytes fed to standard input (optional; otherwise empty)
  input files      every other file not named below is copied into the scratch folder
  expected_stdout, expected_stderr, expected_status (default 0)
  expected_files/  every file here must exist after the run with exactly these bytes
  untouched        names of input files that must be byte-identical after the run
  absent           names of files that must not exist after the run (nothing was written there)
  timeout          seconds within which the run must end (default 120): a case that guards against a
                   run that would go on for minutes
No run, successful or not, may leave a temporary file (.tonvelt-*) behind in the scratch folder.
Run with UPDATE=1 to (re)write the expectations from what the program does now.
"""
import os
import shutil
import subprocess
import sys
import tempfile

RESERVED = {"args", "program", "stdin", "expected_stdout", "expected_stderr",
            "expected_status", "expected_files", "untouched", "absent", "timeout", "README"}


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


def main():
    case, tonvelt, brevolt = (os.path.abspath(p) for p in sys.argv[1:4])
    update = os.environ.get("UPDATE") == "1"
    program = read(os.path.join(case, "program"), b"tonvelt").decode().strip()
    binary = tonvelt if program == "tonvelt" else brevolt
    args_text = read(os.path.join(case, "args")).decode()
    args = [a for a in args_text.split("\n") if a != ""] if args_text else []
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name in os.listdir(case):
            if name in RESERVED:
                continue
            src = os.path.join(case, name)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(work, name))
            else:
                shutil.copy(src, os.path.join(work, name))
        untouched = read(os.path.join(case, "untouched")).decode().split()
        before = {n: read(os.path.join(work, n)) for n in untouched}
        timeout = float(read(os.path.join(case, "timeout"), b"120"))
        try:
            proc = subprocess.run([program] + args, executable=binary, cwd=work,
                                  input=read(os.path.join(case, "stdin")),
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            print("the run did not end within %g seconds" % timeout)
            return 1
        results = {"expected_stdout": proc.stdout, "expected_stderr": proc.stderr,
                   "expected_status": (str(proc.returncode) + "\n").encode()}
        for name, got in results.items():
            path = os.path.join(case, name)
            default = b"0\n" if name == "expected_status" else b""
            if update:
                if got != default or os.path.exists(path):
                    with open(path, "wb") as f:
                        f.write(got)
            elif got != read(path, default):
                failures.append("%s differs:\n--- expected\n%s\n--- got\n%s" % (
                    name, read(path, default).decode(errors="replace"), got.decode(errors="replace")))
        expected_dir = os.path.join(case, "expected_files")
        if os.path.isdir(expected_dir):
            for name in sorted(os.listdir(expected_dir)):
                got = read(os.path.join(work, name), None)
                if update and got is not None:
                    with open(os.path.join(expected_dir, name), "wb") as f:
                        f.write(got)
                elif got is None:
                    failures.append("file %s was not written" % name)
                elif got != read(os.path.join(expected_dir, name)):
                    failures.append("file %s differs:\n%s" % (name, got.decode(errors="replace")))
        for name in untouched:
            if read(os.path.join(work, name)) != before[name]:
                failures.append("input file %s was changed" % name)
        for folder, _, files in os.walk(work):
            for name in files:
                if name.startswith(".tonvelt-"):
                    failures.append("temporary %s was left behind" % os.path.join(folder, name))
        for name in read(os.path.join(case, "absent")).decode().split():
            if os.path.lexists(os.path.join(work, name)):
                failures.append("file %s was written" % name)
    if failures:
        print("\n\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
