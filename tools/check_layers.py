#!/usr/bin/env python3
"""Checks that every #include "folder/file.h" of src/ runs down the layers, never up.

The layers, lowest first; a folder may include its own headers and those of any lower layer:

    common      text, line input, files, messages: both programs
    abc         ABC text as the note scans read and write it: character classes, readers, note writers
    overlay     chords taken apart into voice overlays, told the music of a bar one way
    settings    Settings, its defaults and the names of its modes
    tuning      intervals, scales, Scala input, pitches and frequencies
    sagittal    Sagittal symbols, pitches and their ABC forms
    notation    note names of the scale degrees
    sagfont     the Sagittal font for abcm2ps
    options     option lines, the input file and prepare
    output      definitions, PostScript accidentals, tuning files, the test file
    preprocess  the abp preprocessor
    driver      the command line and the run of tonvelt

brevolt is a program apart that uses common, abc and overlay alone. Unit tests (*_test.cc) may include whatever they
check their unit against. Prints every include that breaks the rule, with
its file and line, and exits 1 when there is one; with --graph prints the arrows between folders.

Within a folder, the files may not include each other in a circle either (a.cc includes b.h and b.cc
includes a.h): a file is its header and its source together, and each circle found is printed.
"""
import pathlib
import re
import sys

LAYERS = ["common", "abc", "overlay", "settings", "tuning", "sagittal", "notation", "sagfont", "options", "output",
          "preprocess", "driver"]
APART = {"brevolt": {"common", "abc", "overlay", "brevolt"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/([^"]+)"')


def allowed(source, target):
    if source in APART:
        return target in APART[source]
    if source not in LAYERS or target not in LAYERS:
        return False
    return LAYERS.index(target) <= LAYERS.index(source)


def circles(edges):
    """The circles among the files of one folder, each once, as lists of names from the smallest."""
    found = set()
    result = []

    def walk(path, name):
        for nxt in sorted(edges.get(name, ())):
            if nxt == path[0]:
                circle = tuple(path)
                start = circle.index(min(circle))
                key = circle[start:] + circle[:start]
                if key not in found:
                    found.add(key)
                    result.append(list(key))
            elif nxt not in path and nxt > path[0]:
                walk(path + [nxt], nxt)

    for name in sorted(edges):
        walk([name], name)
    return result


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    wrong = []
    arrows = {}
    # Within each folder, the files (a header and its source count as one) that each file includes.
    within = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        source = path.relative_to(src).parts[0]
        is_test = path.name.endswith("_test.cc")
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target == source and not is_test:
                unit = pathlib.Path(path.name).stem
                other = pathlib.Path(m.group(2)).stem
                if other != unit:
                    within.setdefault(source, {}).setdefault(unit, set()).add(other)
            if target != source and not is_test:
                arrows[(source, target)] = arrows.get((source, target), 0) + 1
            if not is_test and not allowed(source, target):
                wrong.append(f"src/{path.relative_to(src)}:{number}: {source} may not include {target}: {line.strip()}")
    if "--graph" in sys.argv[1:]:
        for (source, target), count in sorted(arrows.items()):
            print(f"{source} -> {target} ({count})")
    for w in wrong:
        print(w)
    circled = 0
    for folder in sorted(within):
        for circle in circles(within[folder]):
            circled += 1
            names = [f"src/{folder}/{name}" for name in circle + circle[:1]]
            print("include circle: " + " -> ".join(names))
    if wrong:
        print(f"{len(wrong)} includes run up the layers", file=sys.stderr)
    if circled:
        print(f"{circled} include circles within a folder", file=sys.stderr)
    return 1 if wrong or circled else 0


if __name__ == "__main__":
    sys.exit(main())
