#pragma once

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Sets range, the range of the definitions in degrees from degree 0: ambito where range: was given,
/// where the notes are twelve-tone or natural notes only; otherwise the degrees that sound within
/// MIDI keys 0 to 127 (-60 to 67 for twelve equal degrees). Where these would make more definitions
/// than the macro table holds, it is the whole periods around degree 0 that fit, with a warning
/// once in the run (memo remembers it, and what the range was computed from). Needs the scale and
/// its base frequency.
void set_definition_range(Settings& s, PrepareMemo& memo, bool scale_changed);

}  // namespace tnv
