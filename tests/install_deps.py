#!/usr/bin/env python3
"""Checks how tools/install-deps.sh installs the packages: root runs apt-get itself (a root shell in
a fresh container has no sudo), any other user runs the same command again through sudo, and a user
without sudo is told to run it as root. Nothing is installed: the script runs with a PATH of stand-ins
for id, sudo and apt-get that record how they were called, and with --dry-run, which prints the
commands instead of running them.

Usage: install_deps.py SCRIPT
"""
import os
import subprocess
import sys
import tempfile

BUILD = ["cmake", "g++", "make"]
# A few of the packages that only the full set holds: the tests, the consumers, the manual pages.
FULL_ONLY = ["libgtest-dev", "abcm2ps", "abcmidi", "ghostscript", "man-db"]


def stand_in(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)


def run(script, uid, sudo, args):
    """Runs the script as if the user had the uid; returns (status, stdout, stderr, calls), calls being
    the argument lists the stand-ins for sudo and apt-get were called with."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "calls")
        stand_in(tmp, "id", 'echo %d' % uid)
        stand_in(tmp, "apt-get", 'echo "apt-get $*" >> %s' % log)
        if sudo:
            stand_in(tmp, "sudo", 'echo "sudo $*" >> %s' % log)
        r = subprocess.run(["/bin/bash", script] + args, env={"PATH": tmp}, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=30)
        calls = open(log).read().splitlines() if os.path.exists(log) else []
    return r.returncode, r.stdout.splitlines(), r.stderr, calls


def install_line(lines):
    found = [ln for ln in lines if ln.startswith("apt-get install")]
    return found[0].split() if len(found) == 1 else []


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    script = os.path.abspath(argv[1])
    failures = []

    def expect(what, ok, got):
        if not ok:
            failures.append("%s\n  got: %r" % (what, got))

    # Root installs at once, with or without sudo on the machine; nothing goes through sudo.
    for sudo in (False, True):
        status, out, err, calls = run(script, 0, sudo, ["--dry-run", "--build-only"])
        expect("root, --build-only (sudo %s): apt-get update and install of the build tools only" %
               ("present" if sudo else "absent"),
               status == 0 and out[:1] == ["apt-get update -qq"] and install_line(out)[-3:] == BUILD and
               not any(ln.startswith("sudo") for ln in out) and not calls, (status, out, err, calls))
    status, out, err, calls = run(script, 0, False, ["--dry-run"])
    packages = install_line(out)
    expect("root, everything: the build tools and the test tools", status == 0 and
           all(p in packages for p in BUILD + FULL_ONLY), (status, out, err))

    # Another user: the same command (without --dry-run) through sudo, and nothing else.
    for args, rest in (([], []), (["--build-only"], ["--build-only"])):
        status, out, err, calls = run(script, 1000, True, ["--dry-run"] + args)
        expect("user with sudo %s: one line, sudo bash SCRIPT %s" % (args, rest),
               status == 0 and out == [" ".join(["sudo", "bash", script] + rest)] and not calls,
               (status, out, err, calls))

    # Without --dry-run: root calls apt-get itself; a user calls sudo, and apt-get is left to the
    # second run (which the stand-in for sudo does not make).
    status, out, err, calls = run(script, 0, False, ["--build-only"])
    expect("root, really: apt-get update and install called, no sudo",
           status == 0 and len(calls) == 2 and calls[0] == "apt-get update -qq" and
           calls[1].split()[-3:] == BUILD, (status, err, calls))
    status, out, err, calls = run(script, 1000, True, ["--build-only"])
    expect("user, really: sudo called once with bash SCRIPT --build-only",
           status == 0 and calls == ["sudo bash %s --build-only" % script], (status, err, calls))

    # A user without sudo: a message naming the cure, status 1, nothing run.
    status, out, err, calls = run(script, 1000, False, ["--dry-run"])
    expect("user without sudo: status 1, says to run it as root",
           status == 1 and "sudo is not installed" in err and "as root" in err and not out and not calls,
           (status, out, err, calls))

    # An unknown argument: usage, status 2.
    status, out, err, calls = run(script, 0, False, ["--fast"])
    expect("unknown argument: status 2 and the usage", status == 2 and "usage:" in err and not calls,
           (status, out, err, calls))

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("install-deps.sh: root installs directly, other users through sudo, no sudo is reported")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
