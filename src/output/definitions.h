#pragma once

#include <cstdio>
#include <string_view>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// The largest number of entries of the macro table.
constexpr int k_max_macrodefs = 4095;

/// Appends a name and its value (each cut to 63 characters) to the macro table; a table that would
/// grow beyond its capacity ends the run.
void add_macrodef(MacroTable& macros, std::string_view name, std::string_view value);

/// Writes the macro definitions file to out and fills the macro table of r.
int output(Settings& s, RunState& r, FILE* out);

}  // namespace tnv
