#pragma once

#include "settings/settings.h"

namespace tnv {

/// What the named file already is to this run, compared as files so that a generated side file never
/// overwrites it: "AN INPUT" (the tonvelt input, the abp file or the Scala file), "THE OUTPUT" (the
/// definitions being written), or nullptr when it is neither.
const char* run_file_role(const Settings& s, const char* name);

}  // namespace tnv
