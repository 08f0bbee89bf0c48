#!/usr/bin/env python3
"""Checks that ctest's normal output tells why a test was skipped.

Every test that may end with the skip status runs through skip_note.py; the CTestCustom.cmake of the
build folder has ctest clear the notes before the tests and show them after; and a command that
skips leaves its name and reason for the show step, which prints them. A ctest run of a small
project of its own, where a test that skips comes before one that lists the tests as this check
does, must still print the reason.

Usage: skip_note_check.py CTEST BUILD_DIR
       skip_note_check.py list CTEST BUILD_DIR   (lists the tests, as the check does)
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP_NOTE = os.path.realpath(os.path.join(HERE, "skip_note.py"))


def registered_tests(ctest, build):
    # This ctest runs the clear and show steps of the build folder too: they must leave the notes of
    # the ctest run that this check is part of.
    env = dict(os.environ, SKIP_NOTE_NESTED="1")
    out = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                         text=True, check=True, env=env).stdout
    return json.loads(out)["tests"]


def cmake_quoted(words):
    return " ".join('"%s"' % w.replace("\\", "/") for w in words)


def nested_listing_keeps_notes(ctest, custom):
    # A project of two tests run in order: one that skips, then one that lists the tests.
    with tempfile.TemporaryDirectory() as tmp:
        build = os.path.join(tmp, "build")
        os.makedirs(build)
        real_notes = [line.split('"')[-2] for line in custom.splitlines() if " clear " in line]
        notes = os.path.join(build, "Testing", "skip-notes.txt")
        with open(os.path.join(build, "CTestCustom.cmake"), "w", encoding="utf-8") as f:
            f.write(custom.replace(real_notes[0], notes) if real_notes else custom)
        skipping = [sys.executable, SKIP_NOTE, "run", notes, "demo.skips", sys.executable, "-c",
                    "print('SKIP: the demo tool is absent'); exit(77)"]
        listing = [sys.executable, os.path.abspath(__file__), "list", ctest, build]
        with open(os.path.join(build, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
            f.write("add_test(demo.skips %s)\n" % cmake_quoted(skipping))
            f.write("set_tests_properties(demo.skips PROPERTIES SKIP_RETURN_CODE 77)\n")
            f.write("add_test(demo.lists %s)\n" % cmake_quoted(listing))
            f.write("set_tests_properties(demo.lists PROPERTIES DEPENDS demo.skips)\n")
        env = {k: v for k, v in os.environ.items() if k != "SKIP_NOTE_NESTED"}
        run = subprocess.run([ctest, "--test-dir", build], capture_output=True, text=True, env=env)
        if "Skipped tests and why:\n  demo.skips: the demo tool is absent\n" not in run.stdout:
            return ["a test that lists the tests lost the reasons of the run around it:\n" + run.stdout]
    return []


def problems(ctest, build):
    found = []
    for test in registered_tests(ctest, build):
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        command = test.get("command", [])
        if "SKIP_RETURN_CODE" in props and not (
                len(command) > 4 and os.path.realpath(command[1]) == SKIP_NOTE and command[2] == "run" and
                command[4] == test["name"]):
            found.append("%s may skip but does not run through skip_note.py: %s" % (test["name"], command))
    try:
        with open(os.path.join(build, "CTestCustom.cmake"), encoding="utf-8") as f:
            custom = f.read()
    except OSError as e:
        custom = ""
        found.append("no CTestCustom.cmake: %s" % e)
    for variable, step in (("CTEST_CUSTOM_PRE_TEST", "clear"), ("CTEST_CUSTOM_POST_TEST", "show")):
        if not any(line.startswith("set(%s " % variable) and SKIP_NOTE in line and " %s " % step in line
                   for line in custom.splitlines()):
            found.append("CTestCustom.cmake does not run skip_note.py %s as %s" % (step, variable))

    with tempfile.TemporaryDirectory() as tmp:
        notes = os.path.join(tmp, "Testing", "notes.txt")
        skipping = [sys.executable, "-c", "print('a line'); print('SKIP: the demo tool is absent'); exit(77)"]
        passing = [sys.executable, "-c", "print('SKIP: not a skip, the test passes')"]
        runs = [subprocess.run([sys.executable, SKIP_NOTE, "run", notes, name] + command, capture_output=True,
                               text=True) for name, command in (("demo.skips", skipping), ("demo.passes", passing))]
        if [r.returncode for r in runs] != [77, 0]:
            found.append("statuses %s passed on instead of [77, 0]" % [r.returncode for r in runs])
        if runs[0].stdout != "a line\nSKIP: the demo tool is absent\n":
            found.append("the output of the test was not passed on: %r" % runs[0].stdout)
        shown = subprocess.run([sys.executable, SKIP_NOTE, "show", notes], capture_output=True, text=True)
        want = "Skipped tests and why:\n  demo.skips: the demo tool is absent\n"
        if shown.stdout != want:
            found.append("show printed %r instead of %r" % (shown.stdout, want))
        if os.path.exists(notes):
            found.append("show left the notes for the next run")
    if custom:
        found += nested_listing_keeps_notes(ctest, custom)
    return found


def main(argv):
    if len(argv) == 4 and argv[1] == "list":
        registered_tests(argv[2], argv[3])
        return 0
    if len(argv) != 3:
        raise SystemExit(__doc__)
    found = problems(argv[1], argv[2])
    print("\n".join(found) if found else "skip reasons reach ctest's output")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
