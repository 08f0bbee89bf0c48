#!/usr/bin/env python3
"""Writes the tonvelt tunings of tunings/, one per equal division of the octave (EDO), from the
Sagittal project's published EDO diagrams (data/sagittal/edo-diagrams.txt).

Usage:
    tools/sagittal_tunings.py [FOLDER]        write tunings/edo<N>.txt (default folder: tunings/)
    tools/sagittal_tunings.py --check FOLDER  exit 0 when FOLDER holds exactly the files this
                                              script writes, 1 when one differs or is missing
    tools/sagittal_tunings.py --report        what each tuning holds, and the published spellings
                                              that tonvelt cannot read

Each tuning names every degree three times: in ASCII (the nominal, #, b or x, and one ^ or v per
step up or down: C, C^, C#vv), by its Revo spelling (single symbols such as /| ||\\ )||( ) and by its
Evo spelling (single-shaft symbols beside # and b). For PostScript the notes are spelled with the
Revo symbols and drawn with the Sagittal font; for MIDI they sound at the exact pitch of the degree.

The data are checked as they are read: every diagram has one note per step, each note's nominal and
symbol give its own step once the symbol's size in steps is known, and every symbol (and its pure
equivalent in tonvelt's table) has one size in steps throughout an EDO.
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(ROOT, "data", "sagittal", "edo-diagrams.txt")
SCRIPT = "tools/sagittal_tunings.py"

# Octaves below and above the middle one that each tuning defines.
OCTAVES_BELOW, OCTAVES_ABOVE = 4, 4
# Octave of the data's staff that holds middle C.
MIDDLE_OCTAVE = 4
MIDDLE_C = 440.0 * 2 ** (-9 / 12)

# --- tonvelt's table of Sagittal symbols: codes, ratios and ASCII names --------------------------

APOTOME = (2187, 2048)

# Codes 145 to 175: the single-shaft symbols that raise the pitch, with their ratios and key bytes.
SINGLES = [
    (513, 512, ")|", 34), (5120, 5103, "|(", 114), (2187, 2176, "~|", 36), (896, 891, ")|(", 42),
    (136, 135, ")~|", 161), (4131, 4096, "~|(", 103), (736, 729, "|~", 126), (99, 98, "~~|", 182),
    (19683, 19456, ")|~", 175), (81, 80, "/|", 47), (41553, 40960, ")/|", 172), (64, 63, "|)", 102),
    (57, 56, ")|)", 254), (55, 54, "|\\", 121), (45927, 45056, "(|", 63), (49, 48, "~|)", 112),
    (46, 45, "/|~", 248), (45, 44, "(|(", 113), (16767, 16384, "~|\\", 181), (6561, 6400, "//|", 61),
    (6656, 6480, ")//|", 165), (36, 35, "/|)", 110), (176, 171, "(|~", 170), (33, 32, "/|\\", 94),
    (4096, 3969, "(/|", 231), (405, 392, ")/|\\", 37), (8680203, 8388608, "|\\)", 176),
    (729, 704, "(|)", 64), (373977, 360448, "|\\\\", 187), (8505, 8192, "(|\\", 109),
    (885735, 851968, ")|\\\\", 174)]
DOWN_KEYS = [169, 119, 171, 111, 164, 38, 191, 118, 230, 117, 177, 95, 163, 100, 240, 104, 106, 107,
             223, 116, 162, 92, 247, 167, 122, 97, 166, 105, 115, 99, 59]
DOUBLES = [")||(", ")~||", "~||(", "||~", "~~||", ")||~", "/||", ")/||", "||)", ")||)", "||\\", "(||",
           "~||)", "/||~", "(||(", "~||\\", "//||", ")//||", "/||)", "(||~"]
PLAIN = {33: "bb", 34: "<b", 35: "b", 36: "<", 37: "-", 38: ".", 39: "!",
         249: "|", 250: "'", 251: "+", 252: ">", 253: "#", 254: ">#", 255: "x"}


class Symbol:
    def __init__(self, num=1, den=1, short="", key="", long="", mixed=""):
        self.num, self.den = num, den
        self.short, self.key, self.long, self.mixed = short, key, long, mixed


def mirror_name(name):
    swap = {"/": "\\", "\\": "/", "|": "!", "N": "U", "M": "W", "X": "Y"}
    return "".join(swap.get(c, c) for c in name)


def times(a, b):
    return (a[0] * b[0], a[1] * b[1])


def build_table():
    """The 256 records of tonvelt's symbol table, as (ratio, names) by code."""
    t = [Symbol() for _ in range(256)]
    for code, name in PLAIN.items():
        t[code] = Symbol(1, 1, name, name, name, name)
    t[144] = Symbol(1, 1, "|//|", "e", "|//|", "|//|")
    for i, (num, den, name, key) in enumerate(SINGLES):
        t[145 + i] = Symbol(num, den, name, chr(key), name, name)
        down = mirror_name(name)
        t[143 - i] = Symbol(den, num, down, chr(DOWN_KEYS[30 - i]), down, down)
    t[125].mixed = "~|/"
    ratio = lambda k: (t[k].num, t[k].den)  # noqa: E731
    for i, name in enumerate(DOUBLES):
        k = 176 + i
        t[k] = Symbol(*times(APOTOME, ratio(k - 52)), name.replace("||", "N"), t[k - 52].key + "#", name,
                      t[k - 52].mixed + "#")
    t[196] = Symbol(*APOTOME, "/N\\", "#", "/||\\", "#")
    for k in range(197, 228):
        single = t[k - 52].long
        t[k] = Symbol(*times(APOTOME, ratio(k - 52)), single.replace("|", "M"), t[k - 52].key + "#",
                      single.replace("|", "|||"), t[k - 52].mixed + "#")
    for k in range(228, 248):
        name = t[k - 52].long.replace("||", "X")
        t[k] = Symbol(*times(times(APOTOME, APOTOME), ratio(k - 104)), name, t[k - 104].key + "x", name,
                      t[k - 104].mixed + "x")
    t[248] = Symbol(*times(APOTOME, APOTOME), "/X\\", "x", "/X\\", "x")
    for k in range(176, 249):
        up = t[k]
        t[288 - k] = Symbol(up.den, up.num, mirror_name(up.short), "", mirror_name(up.long), "")
    t[92].key = t[92].mixed = "b"
    t[40].key = t[40].mixed = "bb"
    for k in list(range(61, 92)) + list(range(93, 113)):
        t[k].key, t[k].mixed = t[k + 52].key + "b", t[k + 52].mixed + "b"
    for k in range(41, 61):
        t[k].key, t[k].mixed = t[k + 104].key + "bb", t[k + 104].mixed + "bb"
    return t


TABLE = build_table()


def name_index():
    """Every name of the table with the lowest code that has it."""
    index = {}
    for code in range(32, 255):
        s = TABLE[code]
        for name in (s.short, s.key, s.long, s.mixed):
            index.setdefault(name, code)
    return index


NAMES = name_index()


def code_of(name):
    """The symbol code tonvelt gives an ASCII accidental, 0 when it knows no such name: a #, x, bb
    or b in the name is set apart and put after the rest of the name before the names are
    compared, and the lowest code with an equal name wins."""
    key = name
    for conventional in ("#", "x", "bb", "b"):
        at = name.find(conventional)
        if at >= 0:
            rest = (name[:at] + " " * len(conventional) + name[at + len(conventional):]).split()
            key = (rest[0] if rest else "") + conventional
            break
    return NAMES.get(key, 0)


# --- the published diagrams ----------------------------------------------------------------------

NOMINAL_FIFTHS = {"F": -1, "C": 0, "G": 1, "D": 2, "A": 3, "E": 4, "B": 5}
NOTE = re.compile(r"^(.*?)([A-G])(\d)$")


class Note:
    """One published spelling: symbol, nominal and octave (0 the octave of middle C)."""

    def __init__(self, text):
        m = NOTE.match(text)
        if not m:
            raise SystemExit("%s: cannot read the note %r" % (DATA, text))
        self.symbol, self.nominal, self.octave = m.group(1), m.group(2), int(m.group(3)) - MIDDLE_OCTAVE
        self.code = code_of(self.symbol)

    def name(self):
        """The spelling as tonvelt writes a Sagittal name: nominal, symbol, octave marks."""
        return self.nominal + self.symbol + ("`" * self.octave if self.octave > 0 else "," * -self.octave)

    def conventional(self):
        """Sharps (positive) or flats (negative) of an Evo spelling, and its single-shaft part."""
        count = self.symbol.count("#") + 2 * self.symbol.count("x") - self.symbol.count("b")
        return count, re.sub("[#xb]", "", self.symbol)


class Edo:
    """An equal division of the octave by its best fifth, with its two published spellings."""

    def __init__(self, size):
        self.size = size
        self.fifth = round(size * math.log2(1.5))
        self.apotome = 7 * self.fifth - 4 * size
        self.revo = self.evo = None

    def nominal_steps(self, nominal, octave):
        """The degree of a nominal: fifths up or down from C, brought into its octave."""
        fifths = NOMINAL_FIFTHS[nominal]
        steps = fifths * self.fifth
        return steps - self.size * math.floor(steps / self.size) + self.size * octave

    def ascii_name(self, degree, note):
        """The degree in ASCII: the nominal, its sharps or flats, then ^ or v once per remaining step."""
        count, _ = note.conventional()
        arrows = degree - self.nominal_steps(note.nominal, note.octave) - count * self.apotome
        accidental = "#" * count if count > 0 else "b" * -count
        if count == 2:
            accidental = "x"
        octave = "'" * note.octave if note.octave > 0 else "," * -note.octave
        return note.nominal + accidental + ("^" * arrows if arrows > 0 else "v" * -arrows) + octave

    def check(self):
        """Every diagram has a note per step, every code one size in steps throughout the two
        flavours, and every Revo symbol is one of tonvelt's."""
        steps = {}
        for flavour in (self.revo, self.evo):
            for degree, note in enumerate(flavour):
                if not note.code:
                    continue
                size = degree - self.nominal_steps(note.nominal, note.octave)
                if steps.setdefault(note.code, size) != size:
                    raise SystemExit("%s: %d-EDO: symbol %s is %d steps at degree %d, %d elsewhere" % (
                        DATA, self.size, note.symbol, size, degree, steps[note.code]))
            if len(flavour) != self.size:
                raise SystemExit("%s: %d-EDO: %d notes" % (DATA, self.size, len(flavour)))
        for degree, note in enumerate(self.revo):
            if not note.code:
                raise SystemExit("%s: %d-EDO: tonvelt has no symbol %s (degree %d)" % (
                    DATA, self.size, note.symbol, degree))
        # An Evo spelling without a symbol of its own is its sharps or flats and its single shaft.
        for degree, note in enumerate(self.evo):
            count, single = note.conventional()
            size = steps.get(code_of(single)) if not note.code else None
            if size is not None and degree - self.nominal_steps(note.nominal, note.octave) != \
                    count * self.apotome + size:
                raise SystemExit("%s: %d-EDO: %s is not degree %d" % (DATA, self.size, note.name(), degree))
        self.steps = steps


def read_data(path=DATA):
    edos = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            head, _, notes = line.partition(":")
            if not notes.strip():
                continue
            size, flavour = head.split(None, 1)
            edo = edos.setdefault(int(size), Edo(int(size)))
            spelled = [Note(t) for t in notes.split()]
            if flavour in ("Revo", "default"):
                edo.revo = spelled
            elif flavour in ("Evo", "Alternative Evo"):
                edo.evo = spelled
            else:
                raise SystemExit("%s: unknown flavour %r" % (path, flavour))
    for edo in edos.values():
        edo.check()
    return [edos[k] for k in sorted(edos)]


# --- the tuning files ----------------------------------------------------------------------------

def unreadable(edo):
    """Evo spellings for which tonvelt's table has no symbol, with their degrees."""
    return [(d, n) for d, n in enumerate(edo.evo) if not n.code]


def tuning(edo):
    n = edo.size
    d_freq = MIDDLE_C * 2 ** (edo.nominal_steps("D", 0) / n)
    lines = [
        "{ Generated by %s from data/sagittal/edo-diagrams.txt: do not edit. }" % SCRIPT,
        "{ %d equal divisions of the octave in Sagittal notation, as the Sagittal project publishes it. }"
        % n,
        "{ Each degree has three names, in columns 1 to 3: in ASCII (a nominal, # b or x, then ^ or v }",
        "{ once per step up or down), in Sagittal Revo (single symbols) and in Sagittal Evo (single-shaft }",
        "{ symbols beside # and b). A ` or ' after a name is one octave up. For PostScript every note is }",
        "{ spelled with its Revo symbol in the code form that the Sagittal font draws (tonvelt -e); for }",
        "{ MIDI it sounds at the exact pitch of the degree. }",
    ]
    bad = unreadable(edo)
    if bad:
        lines.append("{ These Evo names are no Sagittal pitches to tonvelt: write them exactly as here. }")
        lines.append("{ %s }" % " ".join(note.name() for _, note in bad))
    lines += [
        "name: %d-EDO Sagittal" % n,
        "equaltemp: %d" % n,
        "range: %d %d   { C%s to C%s }" % (-OCTAVES_BELOW * n, OCTAVES_ABOVE * n, "," * OCTAVES_BELOW,
                                           "'" * OCTAVES_ABOVE),
        "alias: 1 2 3",
        "aliassagittal: 2 3",
        "procmac: 1",
        "procsag: 1",
        "showacc: changes   { PostScript: a sign only where the key and the bar do not give the pitch }",
        "sagittalbasefreq: %.6f D   { Sagittal pitches not named here are tempered to %d-EDO }" % (d_freq, n),
        "FOR_PS: BEGIN",
        "replacesagittal: 2",
        "FOR_PS: END",
    ]
    width = max(len(edo.ascii_name(d, note)) for d, note in enumerate(edo.evo)) + 2
    revo_width = max(len(note.name()) for note in edo.revo) + 2
    for degree in range(n):
        evo = edo.evo[degree]
        lines.append(("%-5d%-*s%-*s%s" % (degree, width, edo.ascii_name(degree, evo), revo_width,
                                          edo.revo[degree].name(), evo.name())).rstrip())
    return "\n".join(lines) + "\n"


def files():
    return {"edo%d.txt" % edo.size: tuning(edo) for edo in read_data()}


# The pure symbols that tonvelt draws for a conventional accidental written alone.
PURE = {33: 40, 35: 92, 253: 196, 255: 248}


def report():
    for edo in read_data():
        same = sum(1 for r, e in zip(edo.revo, edo.evo) if r.code == PURE.get(e.code, e.code) and
                   r.nominal == e.nominal and r.octave == e.octave)
        print("%d-EDO: fifth %d steps, apotome %d; Revo symbols %d; Evo spelt by the mixed Revo glyphs "
              "at %d of %d degrees" % (edo.size, edo.fifth, edo.apotome, len({n.code for n in edo.revo}) - 1,
                                       same, edo.size))
        for degree, note in unreadable(edo):
            print("    degree %d: Evo %s%s is no symbol of tonvelt's (Revo %s)" % (
                degree, note.symbol, note.nominal, edo.revo[degree].name()))


def main(argv):
    if len(argv) > 1 and argv[1] == "--report":
        report()
        return 0
    if len(argv) > 2 and argv[1] == "--check":
        folder = argv[2]
        wanted = files()
        problems = []
        for name, text in sorted(wanted.items()):
            try:
                with open(os.path.join(folder, name), encoding="ascii") as f:
                    if f.read() != text:
                        problems.append("%s differs from what %s writes" % (name, SCRIPT))
            except FileNotFoundError:
                problems.append("%s is missing" % name)
        # The other tunings of the folder (edo<N>.txt aside) have generators of their own.
        extra = sorted(set(n for n in os.listdir(folder) if re.match(r"edo\d+\.txt$", n)) - set(wanted))
        problems += ["%s is not written by %s" % (n, SCRIPT) for n in extra]
        if problems:
            print("\n".join(problems) + "\nrun %s to write them again" % SCRIPT)
            return 1
        print("%d tunings as %s writes them" % (len(wanted), SCRIPT))
        return 0
    if len(argv) > 1 and argv[1].startswith("-"):
        raise SystemExit(__doc__)
    folder = argv[1] if len(argv) > 1 else os.path.join(ROOT, "tunings")
    os.makedirs(folder, exist_ok=True)
    for name, text in files().items():
        with open(os.path.join(folder, name), "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
