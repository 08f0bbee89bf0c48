#!/usr/bin/env python3
"""Typesets code-form Sagittal accidentals with the real abcm2ps and runs the PostScript in Ghostscript.

Usage: sagfont_typeset.py MAKE_SAGITTAL_FMT

Every symbol code 33 to 255 (but 144, the natural, which abcm2ps draws itself) is written once, "^/N"
for the up symbols and "_/N" for the down ones, in tunes of 28 codes (abcm2ps takes at most 31
different fractional accidentals in one tune). Three runs: the block embedded in the ABC file, once
in its default mixed mode and once after "%%postscript sagpure", and the standalone sagittal.fmt
named by "%%format". Ghostscript runs each PostScript file with the glyph drawing instrumented, so
that it prints the glyph name of every glyph shown by name and the codes of every string of glyphs;
the test compares what each accidental drew with what it must draw. Exit 77 when abcm2ps or gs is
missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CODES = [c for c in range(33, 256) if c != 144]
PER_TUNE = 28

# Print the name of each glyph shown by name (before the block, so that its procedures call this).
SPY_GLYPHS = "%%postscript /glyphshow {dup == glyphshow} bind def\n"
# Print each string of glyph codes shown by sags (after the block: sags is looked up by name).
SPY_STRINGS = "%%postscript /sags0 /sags load def /sags {dup == sags0} def\n"


def tunes():
    out = []
    for t in range(0, len(CODES), PER_TUNE):
        chunk = CODES[t:t + PER_TUNE]
        notes = ["%s/%d%s" % ("^" if c > 144 else "_", c, "CDEFGAB"[i % 7]) for i, c in enumerate(chunk)]
        bars = " |\n".join(" ".join(notes[i:i + 7]) for i in range(0, len(notes), 7))
        out.append("X:%d\nT:Codes %d to %d\nL:1/4\nM:7/4\nK:C\n%s |]\n" % (t // PER_TUNE + 1, chunk[0],
                                                                          chunk[-1], bars))
    return "\n".join(out)


def encoding(block):
    return {int(m.group(1)): m.group(2) for m in re.finditer(r"^%%dup (\d+)/(\S+) put", block, re.M)}


def drawn_pure(code, names):
    """What accidental "code" draws with the pure set: a glyph name or a list of glyph codes."""
    return [255] if code == 255 else names[code]


def drawn_mixed(code, names):
    """What it draws with the mixed set: multi-shaft symbols as a single-shaft glyph and a
    conventional accidental."""
    n = code - 1
    aliases = {40: 33, 92: 35, 196: 253}
    if code in aliases:
        return names[aliases[code]]
    for first, last, shift, tail in ((40, 59, 105, 33), (60, 90, 53, 35), (92, 111, 53, 35),
                                     (175, 194, -51, 253), (196, 226, -51, 253),
                                     (227, 246, -103, 255)):
        if first <= n <= last:
            return [n + shift, tail]
    return [255] if code == 248 else drawn_pure(code, names)


def ps_string_codes(text):
    """Byte values of a string as Ghostscript's == prints it: (..) with backslash escapes."""
    body, out, i = text[1:-1], [], 0
    while i < len(body):
        if body[i] == "\\":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            if m:
                out.append(int(m.group(0), 8))
                i += 1 + len(m.group(0))
                continue
            out.append(ord({"n": "\n", "r": "\r", "t": "\t"}.get(body[i + 1], body[i + 1])))
            i += 2
            continue
        out.append(ord(body[i]))
        i += 1
    return out


def run(tool, args, cwd):
    return subprocess.run([tool] + args, cwd=cwd, capture_output=True, text=True, errors="replace")


def typeset(name, abc, expected, cwd):
    """Typesets abc, runs the PostScript, compares what was drawn; returns a list of problems."""
    with open(os.path.join(cwd, name + ".abc"), "w", encoding="latin-1") as f:
        f.write(abc)
    r = run("abcm2ps", ["-O", name + ".ps", name + ".abc"], cwd)
    errors = [ln for ln in r.stderr.splitlines() if "error" in ln.lower()]
    if r.returncode != 0 or errors:
        return ["%s: abcm2ps failed (status %d): %s" % (name, r.returncode, "; ".join(errors[:5]))]
    r = run("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", name + ".ps"], cwd)
    if r.returncode != 0 or "Error" in r.stdout + r.stderr:
        return ["%s: Ghostscript failed (status %d): %s" % (name, r.returncode, (r.stdout + r.stderr)[:800])]
    drawn = []
    for line in r.stdout.splitlines():
        if line.startswith("/"):
            drawn.append(line[1:])
        elif line.startswith("("):
            drawn.append(ps_string_codes(line))
    if drawn == expected:
        return []
    problems = ["%s: %d accidentals drawn, %d expected" % (name, len(drawn), len(expected))]
    for code, want, got in zip(CODES, expected, drawn):
        if want != got:
            problems.append("%s: code %d drew %s, expected %s" % (name, code, got, want))
    return problems[:10]


def main(argv):
    for tool in ("abcm2ps", "gs"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (Debian packages abcm2ps, ghostscript)" % tool)
            return 77
    with tempfile.TemporaryDirectory() as tmp:
        for args in (["--abc", "block.abc"], ["sagittal.fmt"]):
            r = run(os.path.abspath(argv[1]), args, tmp)
            if r.returncode != 0:
                print("make_sagittal_fmt %s failed: %s" % (" ".join(args), r.stderr))
                return 1
        with open(os.path.join(tmp, "block.abc"), encoding="latin-1") as f:
            block = f.read()
        names = encoding(block)
        pure = [drawn_pure(c, names) for c in CODES]
        mixed = [drawn_mixed(c, names) for c in CODES]
        head = SPY_GLYPHS + block + "\n" + SPY_STRINGS + "\n"
        problems = typeset("mixed", head + tunes(), mixed, tmp)
        problems += typeset("pure", head + "%%postscript sagpure\n\n" + tunes(), pure, tmp)
        fmt_head = (SPY_GLYPHS + "%%format sagittal.fmt\n" + SPY_STRINGS +
                    "%%postscript currentdict/sagpure known true eq{sagpure}if\n\n")
        problems += typeset("format", fmt_head + tunes(), pure, tmp)
    for p in problems:
        print(p)
    print("%d accidentals typeset in each of 3 runs; %d problem(s)" % (len(CODES), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
