#!/usr/bin/env python3
"""The documentation is run: every command that README.md, the manual (doc/tonvelt.txt) and the man
pages' EXAMPLES show is executed, and must work as shown.

  doc_commands.py run SOURCE_DIR BIN_DIR DOCUMENT
      Runs the commands of one document (a path relative to SOURCE_DIR).
  doc_commands.py lint MAN_PAGE
      man and groff render the page without a warning (exit 77 when man or groff is missing).
  doc_commands.py switches MANUAL MAN_PAGE
      The manual's table of switches and the man page's OPTIONS list every switch of tonvelt and its
      long options (--help, --version).

What counts as a command (the convention for whoever writes the documents):
  * README.md and doc/tonvelt.txt: a line of an indented block, that is a run of lines indented by
    four blanks or more that begins after a blank line (as an indented code block in Markdown),
    whose first word is one of PROGRAMS; "$ " before it is allowed. Indented lines that continue a
    paragraph or a table are no block.
  * Man pages: a line between .nf and .fi in the EXAMPLES section whose first word is one of
    PROGRAMS; the roff escapes \\- \\(aq \\e \\% and the font changes are undone first.
  * A line ending in a backslash goes on in the next line.

How the commands run: in document order, each with bash -e -o pipefail, in one scratch folder per
document that holds a copy of the repository's examples/ and tunings/ folders (so examples/edo31/tuning.txt works
as it does in the source tree), a link named build to the build tree, and a home folder of its own
(HOME, so ~ stays inside), with BIN_DIR (the built tonvelt and brevolt) first on PATH and an empty
standard input. A command passes when it exits with 0, says nothing with "error" in it (on either
output), and has written every file it names as an output (-o, -O, -t, >, the file options of
tonvelt, the folder of render.sh, the prefix of cmake --install): each exists afterwards, is not
empty, and was written by this command. A command that calls a program which is not installed is
passed over, and the test then ends with the skip status 77 (unless a command failed).

A command that cannot run here is listed in NOT_RUN, by document and exact text, with the reason;
an entry that its document no longer shows fails the test, so the list cannot go stale. The scripts
such a command calls with bash must exist and parse, and where the reason is that .ci/run runs the
command, .ci/run must hold it. grep NOT_RUN to see them all.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = {"tonvelt", "brevolt", "abcm2ps", "abc2midi", "timidity", "gs", "midicsv", "bash", "cmake", "ctest",
            "./build/tonvelt", "./build/brevolt"}

# Commands shown but not run by this test: (document, command) -> (why, None or a text that .ci/run
# must hold because it runs the command instead).
SETUP = "Set up on a fresh Debian machine"  # the README section whose commands .ci/run runs
NOT_RUN = {
    ("README.md", "bash tools/install-deps.sh --build-only && cmake -S . -B build && cmake --build build -j2 && "
                  "./build/tonvelt -iexamples/edo31/tuning.txt -Pexamples/edo31/tune.abp -oedo31.abc"):
        ("set-up: installs packages and builds the tree; .ci/run runs it", SETUP),
    ("README.md", "bash tools/install-deps.sh && cmake -S . -B build && cmake --build build -j2 && "
                  "ctest --test-dir build --output-on-failure -j2"):
        ("set-up: installs packages, builds and runs this very test suite; .ci/run runs it", SETUP),
    ("README.md", "cmake --preset dev && cmake --build --preset dev && ctest --preset dev"):
        ("the sanitizer build and its tests; .ci/run runs it",
         "cmake --preset dev && cmake --build --preset dev && ctest --preset dev"),
    ("README.md", "bash bench/run.sh"): ("the benchmarks: minutes of timed runs, run by hand", None),
    ("README.md", "cmake --install build"): ("installs into /usr/local; the same with --prefix is run", None),
    ("doc/tonvelt.txt", "tonvelt [switches] [option lines]"): ("the synopsis of the command line", None),
}

# The switches of tonvelt, each a letter after "-", and its long options, each a word after "--".
SWITCHES = set("hiEIPMpeotS")
LONG_OPTIONS = {"help", "version"}

SKIP = 77


class Failure(Exception):
    pass


def text_commands(lines):
    """(line number, command) of the indented blocks of a README or manual."""
    found, in_block, previous_blank, pending = [], False, True, None
    for number, line in enumerate(lines, 1):
        indented = len(line) - len(line.lstrip(" ")) >= 4 and line.strip()
        if pending is not None:
            start, text = pending
            text += " " + line.strip()
            if text.endswith("\\"):
                pending = (start, text[:-1].rstrip())
            else:
                found.append((start, text))
                pending = None
            continue
        in_block = bool(indented) and (in_block or previous_blank)
        previous_blank = not line.strip()
        if not in_block:
            continue
        text = line.strip()
        if text.startswith("$ "):
            text = text[2:]
        if text.split()[0] not in PROGRAMS:
            continue
        if text.endswith("\\"):
            pending = (number, text[:-1].rstrip())
        else:
            found.append((number, text))
    return found


def unroff(line):
    for escape, plain in (("\\-", "-"), ("\\(aq", "'"), ("\\%", ""), ("\\ ", " "), ("\\e", "\\")):
        line = line.replace(escape, plain)
    return re.sub(r"\\f[BIRP]", "", line)


def man_commands(lines):
    """(line number, command) of the .nf blocks of the EXAMPLES section of a man page."""
    found, section, fill = [], None, True
    for number, line in enumerate(lines, 1):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
        elif line.startswith(".nf"):
            fill = False
        elif line.startswith(".fi"):
            fill = True
        elif section == "EXAMPLES" and not fill and not line.startswith("."):
            text = unroff(line).strip()
            if text and text.split()[0] in PROGRAMS:
                found.append((number, text))
    return found


def commands_of(source_dir, document):
    with open(os.path.join(source_dir, document), encoding="utf-8") as f:
        lines = f.read().splitlines()
    return man_commands(lines) if document.endswith(".1") else text_commands(lines)


def segments_of(command):
    """The simple commands of a command line, each a list of words (redirections included)."""
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    lexer.commenters = "#"
    segments, current = [], []
    for token in lexer:
        if token in ("&&", "||", ";", "|", "&"):
            segments.append(current)
            current = []
        else:
            current.append(token)
    segments.append(current)
    return [words for words in segments if words]


def programs_of(command):
    """The programs a command line calls (the build tree's own are always there)."""
    return {words[0] for words in segments_of(command) if not words[0].startswith("./")}


def named_outputs(command, home):
    """The files and folders a command names as its outputs."""
    outputs = []
    for words in segments_of(command):
        args = []
        i = 0
        while i < len(words):
            if words[i] in (">", ">>") and i + 1 < len(words):
                if not (args and args[-1] == "2") and words[i + 1] != "/dev/null":
                    outputs.append(words[i + 1])
                elif args and args[-1] == "2":
                    args.pop()
                i += 2
                continue
            if words[i] == "<":
                i += 2
                continue
            args.append(words[i])
            i += 1
        program, args = os.path.basename(args[0]), args[1:]
        after = {a: args[k + 1] for k, a in enumerate(args[:-1])}
        if program == "tonvelt":
            for a in args:
                if a.startswith(("-o", "-t")) and len(a) > 2 and a != "-o-":
                    outputs.append(a[2:])
                elif a == "-t":
                    outputs.append("testfile.abp")
                m = re.match(r"(timidity|snt|scala|scalakbm|testfile):\s*(\S.*)$", a)
                if m and m.group(2) != "0":
                    outputs.append(m.group(2).strip())
            if "-E" in args and not any(a.startswith("-o") for a in args):
                outputs.append("EasyFile.abc")
        elif program == "abcm2ps":
            named = [after.get("-O")] + [a[2:] for a in args if a.startswith("-O") and len(a) > 2]
            outputs += [n for n in named if n] or ["Out.ps"]
        elif program in ("abc2midi", "timidity") and "-o" in after:
            outputs.append(after["-o"])
        elif program == "gs":
            outputs += [a.split("=", 1)[1].replace("%d", "1") for a in args if a.startswith("-sOutputFile=")]
        elif program == "bash" and args and args[0].endswith("render.sh") and len(args) > 1:
            outputs.append(args[1])
        elif program == "cmake" and "--install" in args and "--prefix" in after:
            outputs.append(os.path.join(after["--prefix"], "bin", "tonvelt"))
    return [os.path.join(home, o[2:]) if o.startswith("~/") else o for o in outputs]


def snapshot(folder):
    times = {}
    for root, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            times[path] = os.stat(path).st_mtime_ns
    return times


def written(path, before):
    """Whether a named output exists, is not empty and was written by the command just run."""
    if os.path.isdir(path):
        inside = snapshot(path)
        return any(before.get(p) != t and os.path.getsize(p) for p, t in inside.items())
    return os.path.isfile(path) and os.path.getsize(path) > 0 and before.get(path) != os.stat(path).st_mtime_ns


def run_document(source_dir, bin_dir, document):
    commands = commands_of(source_dir, document)
    if not commands:
        raise Failure("%s shows no command: is the convention of this test still followed?" % document)
    listed = {cmd for doc, cmd in NOT_RUN if doc == document}
    shown = {cmd for _, cmd in commands}
    stale = sorted(listed - shown)
    if stale:
        raise Failure("NOT_RUN lists commands that %s no longer shows: %s" % (document, stale))
    with open(os.path.join(source_dir, ".ci", "run")) as f:
        ci = " ".join(f.read().split())
    for (doc, cmd), (_, held) in NOT_RUN.items():
        if doc == document and held and held not in ci:
            raise Failure("%s: %r is not run by .ci/run (it holds no %r)" % (document, cmd, held))
    ran, skipped, absent_programs = 0, 0, set()
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(os.path.join(source_dir, "examples"), os.path.join(tmp, "examples"),
                        ignore=shutil.ignore_patterns("out"))
        shutil.copytree(os.path.join(source_dir, "tunings"), os.path.join(tmp, "tunings"))
        os.symlink(os.path.abspath(os.path.join(bin_dir)), os.path.join(tmp, "build"))
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        env = {k: v for k, v in os.environ.items() if k not in ("TONVELT", "CDPATH")}
        env.update(HOME=home, PATH=os.path.abspath(bin_dir) + os.pathsep + env.get("PATH", ""))
        for number, command in commands:
            if (document, command) in NOT_RUN:
                # Not run, but the scripts it calls must be there and parse.
                for words in segments_of(command):
                    if words[0] == "bash" and len(words) > 1 and not words[1].startswith(("-", "~", "/")):
                        script = os.path.join(source_dir, words[1])
                        if subprocess.run(["bash", "-n", script], capture_output=True).returncode != 0:
                            raise Failure("%s:%d: %s is missing or does not parse" % (document, number, words[1]))
                print("%s:%d: NOT RUN (%s): %s" % (document, number, NOT_RUN[(document, command)][0], command))
                skipped += 1
                continue
            absent = sorted(p for p in programs_of(command) if not shutil.which(p, path=env["PATH"]))
            if absent:
                print("%s:%d: SKIPPED, %s not installed: %s" % (document, number, ", ".join(absent), command))
                absent_programs.update(absent)
                continue
            before = snapshot(tmp)
            r = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", command], cwd=tmp, env=env,
                               capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL,
                               timeout=600)
            said = r.stdout + r.stderr
            errors = [ln for ln in said.splitlines() if "error" in ln.lower()]
            outputs = [os.path.join(tmp, o) for o in named_outputs(command, home)]
            missing = [os.path.relpath(o, tmp) for o in outputs if not written(o, before)]
            if r.returncode != 0 or errors or missing:
                raise Failure("%s:%d: %s\n  status %d%s%s\n%s" % (
                    document, number, command, r.returncode,
                    "; errors reported" if errors else "",
                    "; not written: %s" % ", ".join(missing) if missing else "", said[-3000:]))
            print("%s:%d: ok (%s): %s" % (document, number,
                                           ", ".join(os.path.relpath(o, tmp) for o in outputs) or "no file named",
                                           command))
            ran += 1
    if absent_programs:
        print("SKIP: %s not installed" % ", ".join(sorted(absent_programs)))
        sys.exit(SKIP)
    return "%s: %d commands run, %d not run (NOT_RUN)" % (document, ran, skipped)


def lint(page):
    if not shutil.which("man") or not shutil.which("groff"):
        print("SKIP: man or groff not installed (Debian packages man-db, groff-base)")
        sys.exit(SKIP)
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    problems = []
    r = subprocess.run(["man", "--warnings", "-l", page], env=env, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    if r.returncode != 0 or r.stderr.strip() or not r.stdout.strip():
        problems.append("man --warnings -l: status %d\n%s" % (r.returncode, r.stderr))
    r = subprocess.run(["groff", "-ww", "-z", "-man", page], env=env, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    if r.returncode != 0 or r.stderr.strip():
        problems.append("groff -ww -z -man: status %d\n%s" % (r.returncode, r.stderr))
    if problems:
        raise Failure("\n".join(problems))
    return "%s renders without warnings" % os.path.basename(page)


def switches(manual, page):
    with open(manual, encoding="utf-8") as f:
        text = f.read()
    part = text.split("2. COMMAND LINE OF TONVELT", 1)[1].split("\n3. ", 1)[0]
    in_manual = set()
    for line in part.splitlines():
        if re.match(r"  -[A-Za-z]", line):
            in_manual |= set(re.findall(r"(?<![\w-])-([A-Za-z])", line))
    long_in_manual = set(re.findall(r"(?<![\w-])--([a-z]+)", part))
    with open(page, encoding="utf-8") as f:
        lines = f.read().splitlines()
    options = "\n".join(lines).split(".SH OPTIONS", 1)[1].split("\n.SH", 1)[0].splitlines()
    in_page, long_in_page = set(), set()
    for i, line in enumerate(options[:-1]):
        if line.startswith(".TP"):
            in_page |= set(re.findall(r"(?<!\\-)\\-([A-Za-z])", options[i + 1]))
            long_in_page |= set(re.findall(r"\\-\\-([a-z]+)", options[i + 1]))
    problems = []
    for where, found, expected in (("the manual's section 2", in_manual, SWITCHES),
                                   (os.path.basename(page) + " OPTIONS", in_page, SWITCHES),
                                   ("the manual's section 2 (long options)", long_in_manual, LONG_OPTIONS),
                                   (os.path.basename(page) + " OPTIONS (long options)", long_in_page, LONG_OPTIONS)):
        if found != expected:
            problems.append("%s: missing %s, unknown %s" % (where, sorted(expected - found), sorted(found - expected)))
    if problems:
        raise Failure("\n".join(problems))
    return "both list the switches -%s and --%s" % (" -".join(sorted(SWITCHES)), " --".join(sorted(LONG_OPTIONS)))


def main(argv):
    try:
        if len(argv) == 5 and argv[1] == "run":
            print(run_document(os.path.abspath(argv[2]), argv[3], argv[4]))
        elif len(argv) == 3 and argv[1] == "lint":
            print(lint(argv[2]))
        elif len(argv) == 4 and argv[1] == "switches":
            print(switches(argv[2], argv[3]))
        else:
            raise SystemExit(__doc__)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
