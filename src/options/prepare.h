#pragma once

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Replays the target's option block, settles the mode, builds the scale, range and base frequency.
int prepare(Settings& s, RunState& r);

}  // namespace tnv
