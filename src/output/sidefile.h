#pragma once

#include "driver/settings.h"

namespace tnv {

/// True when the named file is one of the run's inputs (the tonvelt input, the abp file or the Scala
/// file), compared as files, so that a generated side file never overwrites it.
bool is_run_input(const Settings& s, const char* name);

}  // namespace tnv
