#!/usr/bin/env python3
"""File names longer than the 255 characters that tonvelt keeps of a name.

Each switch and keyword that names a file is given a name of 261 characters whose first 255 name
another file (folder/note for folder/notes.abc): the run is refused with a message and no file, that
one least of all, is read or written. include: keeps the whole name and includes the file.
Usage: long_file_names.py TONVELT
"""
import os
import subprocess
import sys
import tempfile

FOLDER = "d" * 250
LONG = FOLDER + "/notes.abc"  # its first 255 characters name FOLDER/note
TUNING = "equaltemp: 12\nrange: -1 1\n" + "".join("%d N%d\n" % (d, d) for d in range(12))
SONG = "X:1\nK:C\n[N0] [N1]\n"
OLD = "% what was there before\n"
WANT = "\nERROR: File name too long for %s (at most 255 characters): \"%s\"\n\n"

# arguments, the switch or keyword the message names; the input file is tuning.txt, the abp file
# song.abp, unless the case names another.
CASES = [
    (["-ituning.txt", "-o" + LONG], "-o"),
    (["-i" + LONG], "-i"),
    (["-ituning.txt", "-P" + LONG], "-P"),
    (["-ituning.txt", "-M" + LONG], "-M"),
    (["-ituning.txt", "-p" + LONG], "-p"),
    (["-ituning.txt", "-t" + LONG], "-t"),
    (["-ituning.txt", "testfile: " + LONG], "`testfile:'"),
    (["-ituning.txt", "timidity: " + LONG], "`timidity:'"),
    (["-ituning.txt", "snt: " + LONG], "`snt:'"),
    (["-ituning.txt", "scala: " + LONG], "`scala:'"),
    (["-ituning.txt", "scalakbm: " + LONG], "`scalakbm:'"),
    (["-ituning.txt", "inputscl: " + LONG], "`inputscl:'"),
    (["-ituning.txt", "-Mdirective.abp", "-oout.abc"], "`timidity:'"),
]


def main():
    tonvelt = os.path.abspath(sys.argv[1])
    failures = []
    for args, what in CASES:
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, FOLDER))
            files = {"tuning.txt": TUNING, "song.abp": SONG, FOLDER + "/note": OLD, "out.abc": OLD,
                     "directive.abp": SONG + "%%tonvelt: timidity: " + LONG + "\n"}
            for name, text in files.items():
                with open(os.path.join(work, name), "w") as f:
                    f.write(text)
            proc = subprocess.run([tonvelt] + args, cwd=work, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            shown = " ".join(a if len(a) < 40 else a[:12] + "..." for a in args)
            if proc.returncode != 255 or (WANT % (what, LONG)) not in proc.stderr.decode():
                failures.append("%s: status %d, stderr %r" % (shown, proc.returncode, proc.stderr.decode()[-300:]))
            for name, text in files.items():
                with open(os.path.join(work, name)) as f:
                    if f.read() != text:
                        failures.append("%s: %s was changed" % (shown, name[-20:]))
            if sorted(os.listdir(os.path.join(work, FOLDER))) != ["note"]:
                failures.append("%s: the folder holds %s" % (shown, os.listdir(os.path.join(work, FOLDER))))
    # A name of exactly 255 characters is written under that name.
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, FOLDER))
        with open(os.path.join(work, "tuning.txt"), "w") as f:
            f.write(TUNING)
        proc = subprocess.run([tonvelt, "-ituning.txt", "-o" + LONG[:255]], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if proc.returncode != 0 or not os.path.exists(os.path.join(work, LONG[:255])):
            failures.append("a name of 255 characters: status %d" % proc.returncode)
    # include: takes the whole name.
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, FOLDER))
        for name, text in {"tuning.txt": TUNING, LONG: "% the included text\n", FOLDER + "/note": OLD,
                           "song.abp": SONG + "%%tonvelt: include: " + LONG + "\n"}.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        proc = subprocess.run([tonvelt, "-ituning.txt", "-Msong.abp"], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if proc.returncode != 0 or b"% the included text\n" not in proc.stdout:
            failures.append("include: status %d, stderr %r" % (proc.returncode, proc.stderr.decode()[-300:]))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
