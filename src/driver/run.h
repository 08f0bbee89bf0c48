#pragma once

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// The whole run of tonvelt: both passes over the command line, input, prepare, output,
/// test file and preprocessing, with the settings s and the run's own state r. Returns the exit status;
/// fatal errors throw FatalError.
int run_tonvelt(Settings& s, RunState& r, int argc, char** argv);

/// Writes the help text to standard output.
void print_help();

}  // namespace tnv
