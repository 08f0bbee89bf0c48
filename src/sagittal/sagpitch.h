#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// The tempering of each prime of primes, in cents.
using Temper = std::array<double, 11>;

/// A parsed Sagittal accidental. The default value is the cleared record.
struct SagAccid {
  Text<128> name;       // as written: an ASCII name or a decimal code; empty for a bare nominal
  int code = 0;         // symbol code, 32 when no accidental was written
  Text<4> premarks;     // accent marks ' and . written before the accidental
  Text<4> postmarks;    // accent marks written after it
  bool visible = true;  // false when a leading colon hides the accidental in the score
};

/// A parsed Sagittal pitch. The default value is the cleared record.
struct SagPitch {
  Text<128> text;    // the pitch as written, or the nominal alone when it has no accidental
  char nominal = 0;  // the nominal letter found
  int octave = 0;    // octaves above (below, negative) the octave of the upper-case letters
  SagAccid accid;
};

/// The nominal letters of Sagittal pitches, in order of preference.
constexpr std::string_view k_sag_nominals = "ABCDEFG";

/// Parses a Sagittal pitch written in any accepted order (nominal, accidental, octave number or
/// marks, accent marks, hiding colon); nothing when the text is not one. Reads sagoctave.
std::optional<SagPitch> setsagpitch(const Settings& s, std::string_view text, std::string_view nominals,
                                    int kinds);

/// The exponent of the prime p in the ratio num/den (num and den exact whole numbers).
double primefactor(double num, double den, int p);

/// The size in cents of the symbol with that code in the temperament that temper describes.
double sagtemper(int code, const Temper& temper);

/// The value (in 1/units of a semitone) plus the offset of the tempered nominal from the
/// equal-tempered nominal of the same letter; D is the pitch both share.
double adjustnominals(double value, int units, char nominal, const Temper& temper);

/// Fills temper from the equal or linear temperament of the current tuning settings.
int set_temper(const Settings& s, Temper& temper);

}  // namespace tnv
