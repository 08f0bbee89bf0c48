#pragma once

#include <string>

#include "driver/settings.h"

namespace tnv {

/// Derives the tempering of the primes (temper) from the current or the approximation tuning.
int prepare_sagittal(Settings& s);

/// Rewrites a Sagittal pitch (at most its first 127 characters are read) into its canonical order.
/// Returns 1 when text was a Sagittal pitch and has been rewritten, 0 when it is left unchanged.
int normalizesagittal(const Settings& s, std::string& text);

/// Replaces every Sagittal macro reference of line by an ABC note for mode (1 PostScript, 0 MIDI).
int sagittalprocmac(Settings& s, std::string& line, int mode);

/// Rewrites the code-form Sagittal accidentals of line (^/168C) as fractional ABC accidentals.
int sagittalprocabc(const Settings& s, std::string& line);

}  // namespace tnv
