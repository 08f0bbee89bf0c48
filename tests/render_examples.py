#!/usr/bin/env python3
"""Runs examples/render.sh as a user would, with the real abcm2ps, Ghostscript and abc2midi.

  render_examples.py source TONVELT SOURCE_DIR
      render.sh of the source tree with TONVELT named in the environment, into a scratch folder: every
      example gives its PostScript, PNG and MIDI file there and nothing is written into examples/.
      Then with an abcm2ps that fails: the exit status is 1 and abcm2ps's message is shown.
  render_examples.py installed CMAKE BUILD_DIR SOURCE_DIR
      cmake --install into a scratch prefix: the installed examples are the source ones (no rendered
      files), and the installed render.sh renders them all with the installed tonvelt, found through
      the prefix's bin on PATH; without a folder named it says to name one.

Exit 77 when abcm2ps, gs or abc2midi is missing.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
FAKE_ABCM2PS = '#!/bin/sh\necho "tune.abc:3:1: error: Bad character (from the stand-in abcm2ps)" >&2\nexit 1\n'


class Failure(Exception):
    pass


def examples_of(folder):
    """The names of the examples render.sh renders: the folders with a tuning and a tune, sagittal, and
    edo53 and the makam, maqam and dastgah examples on their shipped tunings."""
    names = [os.path.basename(os.path.dirname(t)) for t in glob.glob(os.path.join(folder, "*", "tuning.txt"))
             if os.path.exists(os.path.join(os.path.dirname(t), "tune.abp"))]
    return sorted(names) + ["sagittal", "edo53", "makam", "maqam", "dastgah"]


def files_under(folder):
    """Every file under the folder, relative to it, with its size and modification time."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            st = os.stat(path)
            found[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return found


def render(script, out, env, cwd):
    args = ["bash", script] + ([out] if out else [])
    return subprocess.run(args, env=env, cwd=cwd, capture_output=True, text=True, errors="replace",
                          stdin=subprocess.DEVNULL, timeout=600)


def check_rendered(r, out, names):
    if r.returncode != 0:
        raise Failure("render.sh: status %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
    wanted = [os.path.join(out, name + ext) for name in names for ext in (".ps", "-1.png", ".mid")]
    missing = [os.path.basename(p) for p in wanted if not os.path.isfile(p) or not os.path.getsize(p)]
    if missing:
        raise Failure("render.sh: files missing or empty: %s\n%s" % (", ".join(missing), r.stdout))
    if "%d examples rendered" % len(names) not in r.stdout:
        raise Failure("render.sh: no summary of %d examples\n%s" % (len(names), r.stdout))


def source(tonvelt, source_dir, tmp):
    examples = os.path.join(source_dir, "examples")
    names = examples_of(examples)
    before = files_under(examples)
    env = dict(os.environ, TONVELT=tonvelt)
    out = os.path.join(tmp, "rendered")
    check_rendered(render(os.path.join(examples, "render.sh"), out, env, tmp), out, names)
    after = files_under(examples)
    if after != before:
        changed = sorted(set(after.items()) ^ set(before.items()))
        raise Failure("render.sh wrote into the examples folder: %s" % changed[:10])

    fake = os.path.join(tmp, "fake")
    os.mkdir(fake)
    with open(os.path.join(fake, "abcm2ps"), "w") as f:
        f.write(FAKE_ABCM2PS)
    os.chmod(os.path.join(fake, "abcm2ps"), 0o755)
    env["PATH"] = fake + os.pathsep + env.get("PATH", "")
    r = render(os.path.join(examples, "render.sh"), os.path.join(tmp, "failing"), env, tmp)
    if r.returncode != 1 or "from the stand-in abcm2ps" not in r.stderr or "examples failed" not in r.stderr:
        raise Failure("render.sh with a failing abcm2ps: status %d (expected 1), its message %s\n%s" %
                      (r.returncode, "shown" if "stand-in" in r.stderr else "hidden", r.stderr[-2000:]))
    return "%d examples rendered, nothing written into examples/, a failing abcm2ps reported" % len(names)


def installed(cmake, build_dir, source_dir, tmp):
    prefix = os.path.join(tmp, "prefix")
    r = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix], capture_output=True, text=True,
                       timeout=300)
    if r.returncode != 0:
        raise Failure("cmake --install: status %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
    scripts = glob.glob(os.path.join(prefix, "share", "doc", "*", "examples", "render.sh"))
    if len(scripts) != 1:
        raise Failure("no installed examples/render.sh under %s/share/doc" % prefix)
    examples = os.path.dirname(scripts[0])
    wanted = {p for p in files_under(os.path.join(source_dir, "examples")) if not p.startswith("out" + os.sep)}
    got = set(files_under(examples))
    if got != wanted:
        raise Failure("installed examples differ from the source ones: extra %s, missing %s" %
                      (sorted(got - wanted)[:10], sorted(wanted - got)[:10]))

    env = {k: v for k, v in os.environ.items() if k != "TONVELT"}
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", "")
    names = examples_of(examples)
    out = os.path.join(tmp, "rendered")
    check_rendered(render(scripts[0], out, env, tmp), out, names)

    r = render(scripts[0], None, env, tmp)
    if r.returncode == 0 or "name the folder" not in r.stderr:
        raise Failure("installed render.sh without a folder: status %d, %r" % (r.returncode, r.stderr))
    return "installed: the examples alone, %d rendered by the installed tonvelt" % len(names)


def main(argv):
    if len(argv) < 4 or argv[1] not in ("source", "installed"):
        raise SystemExit(__doc__)
    missing = [t for t in ("abcm2ps", "gs", "abc2midi") if not shutil.which(t)]
    if missing:
        print("SKIP: %s not installed" % ", ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        try:
            if argv[1] == "source":
                print(source(os.path.abspath(argv[2]), os.path.abspath(argv[3]), tmp))
            else:
                print(installed(argv[2], os.path.abspath(argv[3]), os.path.abspath(argv[4]), tmp))
        except Failure as e:
            print("FAIL: %s" % e)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
