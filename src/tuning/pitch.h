#pragma once

#include <string>
#include <string_view>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Frequency of degree d (period * modulo + degree) of the scale.
double pitch2freq(const Settings& s, int d);

/// The ABC note of degree d, its frequency adjusted for a_freq (divided by a_freq/440 for
/// abcm2ps, multiplied for MIDI).
std::string tonvelt(const Settings& s, NumeratorTable& fractions, int d);

/// The ABC note of a frequency: the nearest natural with the deviation as a fraction of a
/// semitone over denominator; stores the numerators it writes in fractions, for the PostScript
/// accidentals.
std::string freq2abc(const Settings& s, NumeratorTable& fractions, double f);

/// Adds a signed numerator of a fractional accidental to the table, for the PostScript accidentals;
/// true when it was there already. A full table drops it with a message.
bool storenumerator(NumeratorTable& t, int v);

/// Frequency of an ABC note with an ordinary or fractional accidental; 1.0 when it is no note.
double abc2freq(std::string_view text);

}  // namespace tnv
