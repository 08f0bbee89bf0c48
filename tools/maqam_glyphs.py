"""The accidentals of the makam, maqam and dastgah tunings: for each glyph of the font "Maqam", its
SMuFL name and code point in Bravura and the ABC accidental that stands for it in PostScript output.

Read by tools/maqam_tunings.py (which spells the notes with these accidentals) and by
tools/sagfont_outlines.py --maqam (which draws the glyphs). An accidental is a fraction of a
semitone that abcm2ps hands to a PostScript procedure named after its sign and code, "sh" or "ft"
followed by (n - 1) * 256 + (d - 1); the fractions are chosen so that each names one glyph and no
procedure of abcm2ps, of tonvelt's other accidentals or of the Sagittal font: numerators above 1,
over 53 (a koma is 12/53 of a semitone), 24 and 12.
"""

# (SMuFL name, code point, ABC accidental), in the order of the font's character codes from 33.
GLYPHS = [
    # Arel-Ezgi-Uzdilek: komas of 53-EDO, 12/53 of a semitone each.
    ("accidentalBuyukMucennebFlat", 0xE440, "_96/53"),
    ("accidentalKucukMucennebFlat", 0xE441, "_60/53"),
    ("accidentalBakiyeFlat", 0xE442, "_48/53"),
    ("accidentalKomaFlat", 0xE443, "_12/53"),
    ("accidentalKomaSharp", 0xE444, "^12/53"),
    ("accidentalBakiyeSharp", 0xE445, "^48/53"),
    ("accidentalKucukMucennebSharp", 0xE446, "^60/53"),
    ("accidentalBuyukMucennebSharp", 0xE447, "^96/53"),
    # Arabic: quarter tones, 12/24 of a semitone each.
    ("accidentalThreeQuarterTonesFlatZimmermann", 0xE281, "_36/24"),
    ("accidentalFlatArabic", 0xED32, "_24/24"),
    ("accidentalQuarterToneFlatStein", 0xE280, "_12/24"),
    ("accidentalQuarterToneSharpStein", 0xE282, "^12/24"),
    ("accidentalSharpArabic", 0xED36, "^24/24"),
    ("accidentalThreeQuarterTonesSharpStein", 0xE283, "^36/24"),
    # Persian: koron and sori, a quarter tone in the 24-EDO approximation (6/12 of a semitone).
    ("accidentalFlat", 0xE260, "_12/12"),
    ("accidentalKoron", 0xE460, "_6/12"),
    ("accidentalSori", 0xE461, "^6/12"),
    ("accidentalSharp", 0xE262, "^12/12"),
]

FIRST_CODE = 33


def procedure(accidental):
    """The PostScript procedure that abcm2ps calls for an accidental such as "_12/53"."""
    n, d = (int(v) for v in accidental[1:].split("/"))
    return ("ft" if accidental[0] == "_" else "sh") + str((n - 1) * 256 + (d - 1))


def glyph_of(accidental):
    """SMuFL name of the glyph drawn for an accidental."""
    return next(name for name, _, acc in GLYPHS if acc == accidental)
