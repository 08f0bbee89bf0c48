"""A reader of ABC scores as a musician reads them: the key signature (K: and inline [K:]) and the
accidentals written before in the bar, per letter and octave, for each voice ([V:], V:) and overlay
(&). For every note of a tune body it gives the sign written, the sign the reader carries for it, and
the sign the reader plays (the written one, else the carried one).

A sign is a value that is equal for signs of one pitch: 0 natural, (n, d) a reduced fraction of a
semitone, or ("code", up, N) for a Sagittal code form ^/N or _/N whose glyph is not one of the
conventional signs (144 natural; 196 and 253 sharp; 92 and 35 flat; 248 and 255 double sharp; 40 and
33 double flat). Where a reader's memory is in doubt (a grace note's sign, one note at two pitches in a chord,
a key change inside a bar, a key not read), the carried sign is DOUBT.
"""
import math
import re

DOUBT = "doubt"

SHARP, FLAT = (1, 1), (-1, 1)
CONVENTIONAL = {(True, 144): 0, (False, 144): 0, (True, 196): SHARP, (True, 253): SHARP,
                (False, 92): FLAT, (False, 35): FLAT, (True, 248): (2, 1), (True, 255): (2, 1),
                (False, 40): (-2, 1), (False, 33): (-2, 1)}
SIGN = re.compile(r"(\^\^|__|==|\^|_|=)(\d*)(/?)(\d*)")
NOTE = re.compile(r"(\^\^|__|==|\^|_|=)?(\d*/?\d*)?([A-Ga-g])([',]*)")
FIFTHS = {"A": 3, "B": 5, "C": 0, "D": 2, "E": 4, "F": -1, "G": 1}
MODES = {"": 0, "maj": 0, "ion": 0, "m": -3, "min": -3, "aeo": -3, "mix": -1, "dor": -2, "phr": -4,
         "lyd": 1, "loc": -5}
CLEFS = {"treble", "bass", "alto", "tenor", "perc", "bass3", "alto1", "alto2"}


def sign_value(marks, numerator, slash, denominator):
    """The value of a written accidental, None when its pitch cannot be told."""
    if marks == "==":
        return None
    if not numerator and not slash:
        return 0 if marks == "=" else (len(marks) if marks[0] == "^" else -len(marks), 1)
    if len(marks) != 1 or marks == "=" or not slash or len(numerator) > 9 or len(denominator) > 9:
        return None
    up = marks == "^"
    if not numerator and denominator and 32 <= int(denominator) <= 255:
        return CONVENTIONAL.get((up, int(denominator)), ("code", up, int(denominator)))
    n = int(numerator) if numerator else 1
    d = int(denominator) if denominator else 2
    if d == 0:
        return None
    if n == 0:
        return 0
    g = math.gcd(n, d)
    return (n // g if up else -(n // g), d // g)


def key_signature(field):
    """The signs of the letters A to G that a K: value gives, "same" when it names no key (a clef
    alone), None when it holds what is not read here."""
    words = field.split("%")[0].split()
    key = None
    i = 0
    if words and words[0] == "none":
        key, i = {c: 0 for c in "ABCDEFG"}, 1
    elif words and words[0][:1] in FIFTHS:
        tonic = words[0]
        fifths = FIFTHS[tonic[0]]
        rest = tonic[1:]
        if rest[:1] in ("#", "b"):
            fifths += 7 if rest[0] == "#" else -7
            rest = rest[1:]
        i = 1
        if not rest and len(words) > 1 and words[1][:1].isalpha() and words[1] != "exp" and \
                words[1][:3].lower() in MODES:
            rest, i = words[1], 2
        if rest[:3].lower() not in MODES:
            return None
        fifths += MODES[rest[:3].lower()]
        if abs(fifths) > 7:
            return None
        key = {c: 0 for c in "ABCDEFG"}
        for c in "FCGDAEB"[:max(fifths, 0)]:
            key[c] = SHARP
        for c in "BEADGCF"[:max(-fifths, 0)]:
            key[c] = FLAT
    for word in words[i:]:
        if word == "exp":
            key = {c: 0 for c in "ABCDEFG"}
            continue
        if "=" in word or word in CLEFS:
            continue
        m = SIGN.match(word)
        if not m or m.end() != len(word) - 1 or word[-1].upper() not in FIFTHS or key is None:
            return None
        key[word[-1].upper()] = sign_value(*m.groups())
    return key if key is not None else "same"


class Note:
    """One note as read: where it stands and the signs."""

    def __init__(self, tune, voice, bar, letter, octave, written, value, carried, line, column):
        self.tune, self.voice, self.bar = tune, voice, bar
        self.letter, self.octave = letter, octave
        self.written = written    # the accidental as written, "" for none
        self.value = value        # its value (None when it has none or cannot be told)
        self.carried = carried    # what the reader carries: a value, or DOUBT
        self.line, self.column = line, column

    @property
    def played(self):
        """The sign the reader plays: the written one, else the carried one."""
        return self.value if self.written else self.carried


class Voice:
    def __init__(self, key):
        self.key = key            # dict of letter -> value, or None when not known
        self.overlay = 0
        self.bars = {}            # overlay -> {(letter, octave): value or DOUBT}
        self.doubt = set()        # overlays whose bar is in doubt until the bar line
        self.bar = 0


def read_notes(text):
    """Every note of the tune bodies of text, in order."""
    notes = []
    tune = 0
    body = False
    tune_key = None
    voices = {}
    voice = None
    body_key_change = False
    in_block = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("%%begin"):
            in_block = True
        if line.startswith("%%end"):
            in_block = False
            continue
        if in_block:
            continue
        if not line.strip():
            body = False
            continue
        if line.startswith("%"):
            continue
        if len(line) > 1 and line[0].isalpha() and line[1] == ":":
            field, value = line[0], line[2:]
            if field == "X":
                tune += 1
                body, tune_key, voices, voice, body_key_change = False, {c: 0 for c in "ABCDEFG"}, {}, None, False
            elif field == "K" and tune:
                if not body:
                    k = key_signature(value)
                    tune_key = None if k is None else (tune_key if k == "same" else k)
                    body = True
                    voices = {"": Voice(tune_key)}
                    voice = ""
                else:
                    set_key(voices[voice], value)
                    body_key_change = True
            elif field == "V" and body:
                voice = select(voices, voice, value, tune_key, body_key_change)
            continue
        if not body:
            continue
        read_body(line, number, tune, voices, lambda: voice, notes,
                  lambda v: select(voices, voice, v, tune_key, body_key_change))
        voice = read_body.voice
    return notes


def set_key(v, value):
    k = key_signature(value)
    if k == "same":
        return
    v.key = k
    for overlay, bar in v.bars.items():
        if bar:
            v.doubt.add(overlay)


def select(voices, current, value, tune_key, body_key_change):
    words = value.split()
    name = words[0] if words else ""
    if name in voices:
        return name
    if list(voices) == [""]:
        voices[name] = voices.pop("")
        return name
    voices[name] = Voice(None if body_key_change else tune_key)
    return name


def in_tuplet_head(line, i):
    """True when the ":" at i stands in the head of a tuplet, "(p:q:r" ("(3::2", "(3:2:", "(3::")."""
    def digits_before(j):
        while j > 0 and line[j - 1].isdigit():
            j -= 1
        return j
    j = digits_before(i)
    if j > 0 and line[j - 1] == ":":
        j = digits_before(j - 1)
    return j > 0 and line[j - 1] == "(" and j < len(line) and line[j].isdigit()


def read_body(line, number, tune, voices, current, notes, switch):
    """Reads one body line; read_body.voice is the voice at its end."""
    voice = current()
    i = 0
    chord = None    # the chord being read: the sign played at each place
    grace = False
    n = len(line)
    while i < n:
        c = line[i]
        v = voices[voice]
        if c == "%":
            break
        if c in "\"!+":
            close = line.find(c, i + 1)
            if close >= 0:
                i = close + 1
                continue
            if c == '"':
                break
        if c == "{":
            grace = True
        elif c == "}":
            grace = False
        elif c == "[" and i + 2 < n and line[i + 1].isalpha() and line[i + 2] == ":":
            close = line.find("]", i)
            close = n if close < 0 else close
            value = line[i + 3:close]
            if line[i + 1] == "K":
                set_key(v, value)
            elif line[i + 1] == "V":
                voice = switch(value)
            i = close + 1
            continue
        elif c == "[" and i + 1 < n and line[i + 1] not in '|"' and not line[i + 1].isdigit():
            chord = {}
        elif c == "]":
            chord = None
        elif c == "|" or (c == ":" and line[i + 1:i + 2] == ":" and not in_tuplet_head(line, i)):
            v.bars, v.doubt, v.overlay = {}, set(), 0
            v.bar += 1
            chord = None
        elif c == "&":
            v.overlay += 1
        m = NOTE.match(line, i) if c in "^_=ABCDEFGabcdefg" else None
        if m and (m.group(1) or not m.group(2)):
            marks, fraction, letter, octave_marks = m.groups()
            written = (marks or "") + (fraction or "")
            octave = (1 if letter.islower() else 0) + octave_marks.count("'") - octave_marks.count(",")
            place = (letter.upper(), octave)
            bar = v.bars.setdefault(v.overlay, {})
            if v.overlay in v.doubt:
                carried = DOUBT
            elif place in bar:
                carried = bar[place]
            else:
                carried = DOUBT if v.key is None else v.key[letter.upper()]
            value = None
            if written:
                sm = SIGN.fullmatch(written)
                value = sign_value(*sm.groups()) if sm else None
            played = value if written else carried
            # One note twice in a chord at two pitches leaves the reader in doubt.
            twice = chord is not None and place in chord and chord[place] != played
            note = Note(tune, voice, (voice, v.bar), letter.upper(), octave, written, value, carried, number, i)
            # A sign whose effect on the reader is certain: one that the reader could do without when
            # it equals the carried one.
            note.certain = bool(written) and value is not None and not grace and not twice
            notes.append(note)
            if chord is not None:
                chord.setdefault(place, played)
            if written:
                bar[place] = value if value is not None and not grace and not twice else DOUBT
            i = m.end()
            continue
        i += 1
    read_body.voice = voice


read_body.voice = ""
