#pragma once

#include <string>

#include "driver/settings.h"

namespace tnv {

/// Derives the tempering of the primes (temper) from the current or the approximation tuning.
int prepare_sagittal(Settings& s);

/// Rewrites a Sagittal pitch into its canonical order in place; 1 when it was one, 0 (unchanged) if not.
int normalizesagittal(const Settings& s, std::string& text);

}  // namespace tnv
