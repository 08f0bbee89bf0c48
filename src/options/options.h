#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Applies one option line (changed in place: trimmed, cut at line ends and comments).
/// Returns 1 for an option (also one stored into a FOR_PS/FOR_MIDI block), 0 otherwise.
int get_option(Settings& s, OptionReader& r, std::string& line);

/// Replays the stored block of the current target through get_option: each line is applied once,
/// never stored again, and an echo: or defacc: line adds its entry only at its first replay.
void replay_block(Settings& s, OptionReader& r);

/// Reads the tonvelt input file: applies options, stores scale lines, fixes modulo.
/// Returns the number of scale lines stored.
int input(Settings& s, OptionReader& r, FILE* in);

/// The option keyword nearest to word by edit distance (the first of equally near ones).
std::string_view nearest_keyword(std::string_view word);

/// True when word is an option keyword, colon included.
bool is_keyword(std::string_view word);

/// What is wrong with a line that was not taken as an option, when it looks like one: "`KEYWORD' is an
/// option keyword whose value cannot be read (`VALUE')", or for a first word that ends in a colon and
/// is no keyword "`WORD' is no option keyword (did you mean `KEYWORD'?)". Empty when the line looks
/// like no option. also is one more keyword the line may hold (include: in a directive).
std::string option_problem(std::string_view line, std::string_view also = {});

}  // namespace tnv
