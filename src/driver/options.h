#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "driver/settings.h"

namespace tnv {

/// Applies one option line (changed in place: trimmed, cut at line ends and comments).
/// Returns 1 for an option (also one stored into a FOR_PS/FOR_MIDI block), 0 otherwise.
int get_option(Settings& s, std::string& line);

/// Replays the stored block of the current target through get_option: each line is applied once,
/// never stored again, and an echo: or defacc: line adds its entry only at its first replay.
void replay_block(Settings& s);

/// Reads the tonvelt input file: applies options, stores scale lines, fixes modulo.
/// Returns the number of scale lines stored.
int input(Settings& s, FILE* in);

/// Reads the value of sagittalapprox: (trimmed in place) into the Sagittal approximation tuning.
int parse_sagittalapprox(Settings& s, std::string& text);

/// Told of each line of an included file as it is copied: the file's name and the line without its
/// line end.
using IncludedLine = std::function<void(const char* name, std::string_view line)>;

/// Handles an include: command of an abp directive; 1 when the line was one, else 0. each_line, when
/// given, is told of every line included.
int get_proc_command(std::string& line, FILE* in, FILE* out, const IncludedLine* each_line = nullptr);

/// Copies the named file into out between two comment lines; 0 when it cannot be opened. each_line,
/// when given, is told of every line copied.
int includefile(FILE* out, const char* name, const IncludedLine* each_line = nullptr);

/// Removes trailing, then leading white space.
int clean_string(std::string& text);

}  // namespace tnv
