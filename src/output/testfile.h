#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tnv {

/// Puts a backslash before every character of text that occurs in specials.
std::string escape(std::string_view text, std::string_view specials);

/// Writes the test tune that plays and labels every defined note; returns the number of entries out
/// of MIDI range.
int write_testfile(const Settings& s, FILE* out);

/// Writes the test file under the given name; 0 when written, -1 when it cannot be opened or is an
/// input of the run.
int output_testfile(const Settings& s, const char* name);

}  // namespace tnv
