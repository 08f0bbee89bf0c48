#pragma once

#include <cstdio>

#include "brevolt/settings.h"

namespace tnv::bv {

/// Converts the ABC tunes of in into out line by line until the end of input.
void abc2macro(const Settings& s, FILE* in, FILE* out);

}  // namespace tnv::bv
