#pragma once

#include "settings/settings.h"

namespace tnv {

/// Installs the default twelve-note meantone scale.
int set_meantone(Settings& s);

/// Installs the Pythagorean twelve-note scale.
int set_pythagorean(Settings& s);

/// Turns basefreq, given at degree basepitch, into the frequency of degree 0.
int set_basefreq(Settings& s);

}  // namespace tnv
