#pragma once

#include <cstdio>

#include "driver/settings.h"

namespace tnv {

/// Preprocesses the abp text of in into plain ABC on out for the target (1 PostScript, 0 MIDI).
int preprocess(Settings& s, FILE* in, FILE* out, int target);

}  // namespace tnv
