#pragma once

#include "settings/settings.h"

namespace tnv {

/// Derives the tempering of the primes (temper) from the current or the approximation tuning.
int prepare_sagittal(Settings& s);

}  // namespace tnv
