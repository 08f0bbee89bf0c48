#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Puts a backslash before every character of text that occurs in specials.
std::string escape(std::string_view text, std::string_view specials);

/// Writes the test tune that plays and labels every defined note; returns the number of entries out
/// of MIDI range.
int write_testfile(const Settings& s, const MacroTable& macros, FILE* out);

/// Writes the test file under the given name; 0 when written. A test file that cannot be written (it
/// cannot be created, or it is a file of the run) ends the run.
int output_testfile(const Settings& s, const MacroTable& macros, const char* name);

}  // namespace tnv
