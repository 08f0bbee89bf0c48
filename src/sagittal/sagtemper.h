#pragma once

#include <array>

#include "settings/settings.h"

namespace tnv {

/// Derives the tempering of the primes (temper) from the current or the approximation tuning.
int prepare_sagittal(const Settings& s, std::array<double, 11>& temper);

}  // namespace tnv
