#pragma once

#include <string>

#include "sagittal/sagpitch.h"

namespace tnv {

/// The ABC note for abc2midi of the symbol with that code on the nominal letter: an equal-tempered
/// note with an accidental in steps of 1/den semitone (^n/dX, _n/dX, =X). With adjust set the
/// tempered nominal is taken into account and the letter moves when the accidental would pass two
/// semitones. Empty for a code outside 32-255, a letter outside A-G, or den below 1.
std::string sagcode2abc(int code, char nominal, int den, int adjust, const Temper& temper);

}  // namespace tnv
