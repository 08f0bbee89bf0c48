#pragma once

#include <cstdio>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// The PostScript accidental code of the fraction n/d: (n-1)*256 + (d-1).
int microval(int n, int d);

/// Writes a line per stored numerator that makes abcm2ps draw its fine fraction with the glyph of
/// the nearest fraction over abcm2ps_den; returns the number of lines written. A denominator above
/// 256 is reported and set to 256.
int print_ps_accid(Settings& s, const NumeratorTable& fractions, FILE* out);

/// Writes the PostScript glyphs of the eighth-tone accidentals (quarters of a semitone).
void output_psacc(FILE* out);

}  // namespace tnv
