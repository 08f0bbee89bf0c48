#pragma once

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// A degree of the scale and its frequency.
struct Snap {
  int degree = 0;
  double freq = 1.0;
};

/// The degree whose frequency lies nearest fa in cents among the degrees p*modulo-2*modulo to
/// p*modulo+2*modulo, the later one on a tie; degree 0 at 1 Hz when none is nearer than 1 Hz.
/// Tries every degree in turn.
Snap nearest_degree_search(const Settings& s, double fa, int p);

/// The same degree as nearest_degree_search, found through the pitches of the scale in rising
/// order (index, made again when the scale has changed): a few frequencies per note.
Snap nearest_degree(const Settings& s, ScaleIndex& index, double fa, int p);

}  // namespace tnv
