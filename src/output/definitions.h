#pragma once

#include <cstdio>

#include "driver/settings.h"

namespace tnv {

/// Writes the macro definitions file to out and fills the macro table.
int output(Settings& s, FILE* out);

}  // namespace tnv
