#pragma once

#include "driver/settings.h"

namespace tnv {

/// Writes the test tune that plays and labels every defined note.
int output_testfile(Settings& s, const char* name);

}  // namespace tnv
