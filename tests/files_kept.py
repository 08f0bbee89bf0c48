#!/usr/bin/env python3
"""Files that tonvelt and brevolt write, in the ways the case folders cannot express.

Every case runs one program in a fresh folder and then checks its exit status, a text of its standard
error, the exact bytes (and, where given, the permission bits) of every file named, and that no
temporary file (.tonvelt-*) is left behind:
  - the standard input is the output file; a symbolic link as the output; permission bits;
  - a FIFO as the output, written in place;
  - /dev/full as the output file and as standard output (both programs);
  - a broken pipe with SIGPIPE ignored (both programs);
  - a run killed with SIGINT, SIGTERM or SIGKILL half way (after SIGKILL no temporary is left either
    where the file system gives unnamed files, O_TMPFILE);
  - brevolt stopped by SIGINT or SIGTERM half way, its output appended to a file: the file is cut back;
  - the same tonvelt runs where unnamed files cannot be had (/proc/PID/fd hidden): named temporaries,
    removed by the signal handler;
  - a small file system that fills up (a 64 KiB tmpfs, mounted where the test may; skipped otherwise),
    also under standard output appended to a file there, by tonvelt and by brevolt.
Usage: files_kept.py TONVELT BREVOLT
"""
import errno
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

TUNING = b"equaltemp: 12\nrange: -1 1\n" + b"".join(b"x N%d\n" % d for d in range(12))
SONG = b"X:1\nK:C\n[N0] [N1]\n"
BIG_SONG = b"X:1\nK:C\n" + b"".join(b"[N0] [N1] [N2] line %d\n" % i for i in range(20000))
MID_SONG = b"X:1\nK:C\n" + b"".join(b"[N0] [N1] [N2] line %d\n" % i for i in range(700))
OLD = b"% what an earlier run wrote\n"
KEEP = object()  # the file's bytes before the run

CANNOT_WRITE_STDOUT = "ERROR: Cannot write standard output: "
SAME = "ERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'"

# name, program, arguments, files before the run, standard input (a file name or bytes), standard
# output ("/dev/full", "closed pipe", or None for a pipe read to the end), expected status, text of
# standard error, files afterwards (name: bytes, KEEP, None for absent, or a test on the bytes).
CASES = [
    ("standard input is the output file", "tonvelt", ["-otuning.txt", "-Psong.abp"],
     {"tuning.txt": TUNING, "song.abp": SONG}, "tuning.txt", None, 255, SAME % "tuning.txt",
     {"tuning.txt": KEEP}),
    ("standard input is a side file", "tonvelt", ["-oout.abc", "-Psong.abp", "-ttuning.txt"],
     {"tuning.txt": TUNING, "song.abp": SONG}, "tuning.txt", None, 255,
     "ERROR: TEST FILE tuning.txt IS AN INPUT OF THIS RUN, NOT OVERWRITTEN",
     {"tuning.txt": KEEP, "out.abc": None}),
    ("output to /dev/full", "tonvelt", ["-ituning.txt", "-o/dev/full", "-tt.abp"],
     {"tuning.txt": TUNING, "t.abp": OLD}, b"", None, 255,
     "ERROR: Cannot write `/dev/full': No space left on device", {"t.abp": KEEP}),
    ("standard output is /dev/full", "tonvelt", ["-ituning.txt", "-tt.abp"],
     {"tuning.txt": TUNING, "t.abp": OLD}, b"", "/dev/full", 255, CANNOT_WRITE_STDOUT + "No space left",
     {"t.abp": KEEP}),
    ("help to /dev/full", "tonvelt", ["-h"], {}, b"", "/dev/full", 255, CANNOT_WRITE_STDOUT, {}),
    ("brevolt to /dev/full", "brevolt", [], {}, SONG, "/dev/full", 255, CANNOT_WRITE_STDOUT, {}),
    ("broken pipe, SIGPIPE ignored", "tonvelt", ["-ituning.txt", "-Psong.abp", "-tt.abp"],
     {"tuning.txt": TUNING, "song.abp": BIG_SONG, "t.abp": OLD}, b"", "closed pipe", 255,
     CANNOT_WRITE_STDOUT + "Broken pipe", {"t.abp": KEEP}),
    ("brevolt into a broken pipe, SIGPIPE ignored", "brevolt", [], {"in.abc": BIG_SONG}, "in.abc", "closed pipe", 255,
     CANNOT_WRITE_STDOUT + "Broken pipe", {}),
    ("a symbolic link keeps the link and its target's permission bits", "tonvelt",
     ["-ituning.txt", "-olink.abc"], {"tuning.txt": TUNING, "sub/real.abc": (OLD, 0o640),
                                      "link.abc": "sub/real.abc"}, b"", None, 0,
     "OUTPUT FILE GENERATED: `link.abc'",
     {"link.abc": "sub/real.abc", "sub/real.abc": (lambda b: b.startswith(b"#\n# File automatically"), 0o640)}),
    ("a replaced file keeps its permission bits", "tonvelt", ["-ituning.txt", "-oout.abc", "-tt.abp"],
     {"tuning.txt": TUNING, "out.abc": (OLD, 0o604), "t.abp": (OLD, 0o600)}, b"", None, 0,
     "TEST FILE GENERATED: t.abp\nOUTPUT FILE GENERATED: `out.abc'\n",
     {"out.abc": (lambda b: b != OLD, 0o604), "t.abp": (lambda b: b.startswith(b"% Test file"), 0o600)}),
    ("a FIFO as the output is written in place", "tonvelt", ["-ituning.txt", "-Psong.abp", "-oout.fifo"],
     {"tuning.txt": TUNING, "song.abp": SONG, "out.fifo": "fifo"}, b"", None, 0,
     "OUTPUT FILE GENERATED: `out.fifo'", {"out.fifo": lambda b: b"\nK:C\n=C " in b}),
]


def write_files(work, files):
    for name, content in files.items():
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if content == "fifo":
            os.mkfifo(path)
        elif isinstance(content, str):
            os.symlink(content, path)
        else:
            data, mode = content if isinstance(content, tuple) else (content, None)
            with open(path, "wb") as f:
                f.write(data)
            if mode is not None:
                os.chmod(path, mode)


def snapshot(work, files):
    # What each regular file holds, FIFOs and links left out.
    out = {}
    for name, content in files.items():
        if isinstance(content, (bytes, tuple)):
            with open(os.path.join(work, name), "rb") as f:
                out[name] = f.read()
    return out


def read_fifo(path, sink):
    with open(path, "rb") as f:
        sink.append(f.read())


def check_files(work, expected, before, fifo_text):
    failures = []
    for name, want in expected.items():
        path = os.path.join(work, name)
        mode = None
        if isinstance(want, tuple):
            want, mode = want
        if want is None:
            if os.path.lexists(path):
                failures.append("%s was written" % name)
            continue
        if isinstance(want, str):
            if not os.path.islink(path) or os.readlink(path) != want:
                failures.append("%s is no longer a link to %s" % (name, want))
            continue
        if stat.S_ISFIFO(os.lstat(path).st_mode):
            got = fifo_text
        else:
            with open(path, "rb") as f:
                got = f.read()
        ok = got == before[name] if want is KEEP else want(got) if callable(want) else got == want
        if not ok:
            failures.append("%s holds %r" % (name, got[:200]))
        if mode is not None and stat.S_IMODE(os.stat(path).st_mode) != mode:
            failures.append("%s has mode %o, not %o" % (name, stat.S_IMODE(os.stat(path).st_mode), mode))
    return failures


def leftovers(work):
    return [os.path.join(d, n) for d, _, names in os.walk(work) for n in names if n.startswith(".tonvelt-")]


def open_temporaries(pid, work):
    # The files being written that the run holds open in work: named temporaries, or unnamed ones,
    # which /proc shows as deleted.
    found = []
    fds = "/proc/%d/fd" % pid
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith(os.path.realpath(work)) and (".tonvelt-" in target or target.endswith("(deleted)")):
            found.append(target)
    return found


def gives_unnamed_files(folder):
    try:
        os.close(os.open(folder, os.O_TMPFILE | os.O_WRONLY, 0o600))
        return True
    except (AttributeError, OSError):
        return False


def run_case(binary, case, work):
    name, program, args, files, stdin, stdout, status, err_text, expected = case
    write_files(work, files)
    before = snapshot(work, files)
    sink = []
    readers = [threading.Thread(target=read_fifo, args=(os.path.join(work, n), sink))
               for n, content in files.items() if content == "fifo"]
    for r in readers:
        r.start()
    stdin_file = open(os.path.join(work, stdin), "rb") if isinstance(stdin, str) else subprocess.PIPE
    out = open(stdout, "wb") if stdout == "/dev/full" else subprocess.PIPE
    ignore = stdout == "closed pipe"
    proc = subprocess.Popen([program] + args, executable=binary, cwd=work, stdin=stdin_file, stdout=out,
                            stderr=subprocess.PIPE,
                            preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignore else None)
    if ignore:
        proc.stdout.read(10)
        proc.stdout.close()
        proc.stdout = None
    try:
        _, err = proc.communicate(input=stdin if isinstance(stdin, bytes) else None, timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        return ["%s: the run did not end" % name]
    for r in readers:
        r.join(10)
    failures = []
    if proc.returncode != status:
        failures.append("status %d, not %d" % (proc.returncode, status))
    if err_text not in err.decode(errors="replace"):
        failures.append("standard error lacks %r:\n%s" % (err_text, err.decode(errors="replace")))
    failures += check_files(work, expected, before, sink[0] if sink else b"")
    failures += ["temporary %s left behind" % t for t in leftovers(work)]
    return ["%s: %s" % (name, f) for f in failures]


def default_signals():
    # A run started in the background of a shell without job control has SIGINT and SIGQUIT ignored,
    # which the programs leave as they are: the signals a check sends must end the run.
    for sig in (signal.SIGINT, signal.SIGQUIT):
        signal.signal(sig, signal.SIG_DFL)


def killed_filter(brevolt, sig, work):
    """brevolt stopped by a signal while it waits for more input, part of its output appended to a
    file: the file is cut back to what it held."""
    write_files(work, {"out.abc": OLD})
    with open(os.path.join(work, "out.abc"), "ab") as out:
        proc = subprocess.Popen([brevolt], cwd=work, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE,
                                preexec_fn=default_signals)
    name = "brevolt >> out.abc, killed by %s" % signal.Signals(sig).name
    # Input goes on until some of the output is in the file (brevolt gathers its output in a buffer).
    grown = False
    for _ in range(64):
        proc.stdin.write(BIG_SONG)
        proc.stdin.flush()
        deadline = time.time() + 0.5
        while not grown and time.time() < deadline:
            grown = os.path.getsize(os.path.join(work, "out.abc")) > len(OLD)
            time.sleep(0.02)
        if grown:
            break
    proc.send_signal(sig)
    proc.wait(30)
    proc.stdin.close()
    failures = [] if grown else ["no output reached the file while the run was under way"]
    if proc.returncode != -sig:
        failures.append("status %d, not killed by the signal" % proc.returncode)
    failures += check_files(work, {"out.abc": OLD}, {}, b"")
    return ["%s: %s" % (name, f) for f in failures]


def without_unnamed_files(command):
    # The command in a mount namespace of its own where its /proc/PID/fd is an empty tmpfs: an unnamed
    # file (O_TMPFILE) cannot be linked by its /proc name there, so the run must do without, as on a
    # file system that gives no unnamed files. (The shell's PID is the command's after exec.)
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount -t tmpfs none /proc/$$/fd && exec "$@"', "sh"] + command


def fifo_writer(path, proc):
    # The FIFO opened for writing once the run opens it for reading; None when the run ends first.
    while proc.poll() is None:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
            time.sleep(0.02)
            continue
        os.set_blocking(fd, True)
        return os.fdopen(fd, "wb")
    return None


def killed_run(tonvelt, sig, work, unnamed=True):
    """A run stopped by a signal while it reads the abp file from a FIFO, its files half written.

    unnamed=False: in a system where unnamed files cannot be linked; the temporaries have names."""
    write_files(work, {"tuning.txt": TUNING, "song.fifo": "fifo", "out.abc": OLD, "t.abp": OLD})
    command = [tonvelt, "-ituning.txt", "-Psong.fifo", "-oout.abc", "-tt.abp"]
    proc = subprocess.Popen(command if unnamed else without_unnamed_files(command), cwd=work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=default_signals)
    name = "killed by %s%s" % (signal.Signals(sig).name, "" if unnamed else ", without unnamed files")
    under_way = (lambda: open_temporaries(proc.pid, work)) if unnamed else (lambda: leftovers(work))
    song = fifo_writer(os.path.join(work, "song.fifo"), proc)
    if song is None:
        return ["%s: the run ended before it read the abp file: status %d, stderr %r" % (
            name, proc.returncode, proc.stderr.read())]
    with song:
        song.write(BIG_SONG[:20000])
        song.flush()
        # The temporaries of the output and the test file exist while the abp file is read.
        deadline = time.time() + 30
        while len(under_way()) < 2 and time.time() < deadline:
            time.sleep(0.05)
        if len(under_way()) < 2:
            proc.kill()
            return ["%s: no temporaries while the run was under way" % name]
        proc.send_signal(sig)
        proc.wait(30)
    failures = []
    if proc.returncode != -sig:
        failures.append("status %d, not killed by the signal" % proc.returncode)
    failures += check_files(work, {"out.abc": OLD, "t.abp": OLD}, {}, b"")
    # No handler runs on SIGKILL: only a temporary that never had a name leaves nothing.
    if sig != signal.SIGKILL or (unnamed and gives_unnamed_files(work)):
        failures += ["temporary %s left behind" % t for t in leftovers(work)]
    return ["%s: %s" % (name, f) for f in failures]


def named_temporaries(tonvelt):
    """Where unnamed files cannot be had, the temporaries are named ones beside their targets: a run
    replaces its files as anywhere else, and a stopped run removes them."""
    if os.geteuid() != 0 or not shutil.which("unshare") or \
            subprocess.run(without_unnamed_files(["true"]), capture_output=True).returncode != 0:
        print("skipped: cannot hide /proc/PID/fd in a mount namespace (the test needs root and unshare)")
        return []
    failures = []
    with tempfile.TemporaryDirectory() as work:
        write_files(work, {"tuning.txt": TUNING, "song.abp": SONG, "out.abc": (OLD, 0o604), "t.abp": OLD})
        command = [tonvelt, "-ituning.txt", "-Psong.abp", "-oout.abc", "-tt.abp"]
        proc = subprocess.run(without_unnamed_files(command), cwd=work, capture_output=True, timeout=60)
        name = "without unnamed files"
        if proc.returncode != 0 or b"OUTPUT FILE GENERATED: `out.abc'" not in proc.stderr:
            failures.append("%s: status %d, stderr %r" % (name, proc.returncode, proc.stderr))
        expected = {"out.abc": (lambda b: b"\nK:C\n=C ^C\n" in b, 0o604),
                    "t.abp": (lambda b: b.startswith(b"% Test file"), 0o644)}
        failures += ["%s: %s" % (name, f) for f in check_files(work, expected, {}, b"")]
        failures += ["%s: temporary %s left behind" % (name, t) for t in leftovers(work)]
    for sig in (signal.SIGTERM, signal.SIGKILL):
        with tempfile.TemporaryDirectory() as work:
            failures += killed_run(tonvelt, sig, work, unnamed=False)
    return failures


def fill(folder):
    # Writes until the file system is full.
    with open(os.path.join(folder, "ballast"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"x" * 4096)
        except OSError:
            pass


def full_file_system(tonvelt, brevolt, work):
    """A 64 KiB tmpfs, full by the time the output file or a side file is written on it."""
    mount = os.path.join(work, "small")
    os.mkdir(mount)
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mount],
                                           capture_output=True).returncode != 0:
        print("skipped: cannot mount a small tmpfs here (the test needs root)")
        return []
    failures = []
    cases = [("output file on a full disk", ["-ituning.txt", "-Psong.abp", "-ogood.abc"],
              "ERROR: Cannot write `good.abc': No space left on device"),
             ("side file on a full disk", ["-ituning.txt", "snt: s.snt"],
              "ERROR: Cannot write `s.snt': No space left on device")]
    try:
        for name, args, message in cases:
            files = {"tuning.txt": TUNING, "good.abc": OLD, "s.snt": OLD, "song.abp": MID_SONG}
            write_files(mount, files)
            before = snapshot(mount, files)
            fill(mount)
            proc = subprocess.run([tonvelt] + args, cwd=mount, capture_output=True, timeout=60)
            err = proc.stderr.decode()
            if proc.returncode != 255 or message not in err:
                failures.append("%s: status %d, stderr %r" % (name, proc.returncode, err))
            failures += ["%s: %s" % (name, f) for f in check_files(mount, {n: KEEP for n in files}, before, b"")]
            failures += ["%s: temporary %s left behind" % (name, t) for t in leftovers(mount)]
            for n in os.listdir(mount):
                os.remove(os.path.join(mount, n))
        # Standard output appended to a file there: the text waits beside that file and fits, then the
        # copy runs out of room half way and is taken back.
        args = ["-ituning.txt", "-Psong.abp"]
        files = {"tuning.txt": TUNING, "good.abc": OLD, "song.abp": MID_SONG}
        write_files(mount, files)
        size = len(subprocess.run([tonvelt] + args, cwd=mount, capture_output=True, timeout=60).stdout)
        before = snapshot(mount, files)
        fill(mount)
        with open(os.path.join(mount, "ballast"), "r+b") as ballast:
            ballast.truncate(max(0, os.path.getsize(os.path.join(mount, "ballast")) - size * 3 // 2 - 4096))
        with open(os.path.join(mount, "good.abc"), "ab") as out:
            proc = subprocess.run([tonvelt] + args, cwd=mount, stdout=out, stderr=subprocess.PIPE, timeout=60)
        name = "standard output on a full disk"
        if proc.returncode != 255 or CANNOT_WRITE_STDOUT + "No space left" not in proc.stderr.decode():
            failures.append("%s: status %d, stderr %r" % (name, proc.returncode, proc.stderr.decode()))
        failures += ["%s: %s" % (name, f) for f in check_files(mount, {n: KEEP for n in files}, before, b"")]
        # brevolt writes as it goes: what it added to the file before the disk was full is taken back.
        for n in os.listdir(mount):
            os.remove(os.path.join(mount, n))
        write_files(mount, {"good.abc": OLD})
        fill(mount)
        with open(os.path.join(mount, "ballast"), "r+b") as ballast:
            ballast.truncate(max(0, os.path.getsize(os.path.join(mount, "ballast")) - 16384))
        with open(os.path.join(work, "in.abc"), "wb") as f:
            f.write(BIG_SONG)
        with open(os.path.join(work, "in.abc"), "rb") as stdin, open(os.path.join(mount, "good.abc"), "ab") as out:
            proc = subprocess.run([brevolt], stdin=stdin, stdout=out, stderr=subprocess.PIPE, timeout=60)
        name = "brevolt, standard output on a full disk"
        if proc.returncode != 255 or CANNOT_WRITE_STDOUT + "No space left" not in proc.stderr.decode():
            failures.append("%s: status %d, stderr %r" % (name, proc.returncode, proc.stderr.decode()))
        failures += ["%s: %s" % (name, f) for f in check_files(mount, {"good.abc": OLD}, {}, b"")]
    finally:
        subprocess.run(["umount", mount])
    return failures


def main():
    tonvelt, brevolt = (os.path.abspath(p) for p in sys.argv[1:3])
    failures = []
    for case in CASES:
        with tempfile.TemporaryDirectory() as work:
            failures += run_case(tonvelt if case[1] == "tonvelt" else brevolt, case, work)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
        with tempfile.TemporaryDirectory() as work:
            failures += killed_run(tonvelt, sig, work)
    for sig in (signal.SIGINT, signal.SIGTERM):
        with tempfile.TemporaryDirectory() as work:
            failures += killed_filter(brevolt, sig, work)
    with tempfile.TemporaryDirectory() as work:
        failures += full_file_system(tonvelt, brevolt, work)
    failures += named_temporaries(tonvelt)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
