#pragma once

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// The value of scl when the scale is no alias column's: tempered by equaltemp: or lineartemp:.
constexpr int k_scl_tempered = 1000;
/// The value of scl when the scale is no alias column's: built in, read from a Scala file, or made
/// by prepare.
constexpr int k_scl_computed = 10000;

/// Installs the default twelve-note meantone scale; memo forgets the scale it kept.
int set_meantone(Settings& s, PrepareMemo& memo);

/// Installs the Pythagorean twelve-note scale; memo forgets the scale it kept.
int set_pythagorean(Settings& s, PrepareMemo& memo);

/// Turns basefreq, given at degree basepitch, into the frequency of degree 0.
int set_basefreq(Settings& s);

}  // namespace tnv
