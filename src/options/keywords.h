#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/cursor.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Where get_option tries a keyword: before the block step (applied even inside a FOR_PS or
/// FOR_MIDI block), before the comment step, or after it.
enum class KeywordStep : unsigned char { block, early, normal };

/// An option keyword, colon included, and what it applies.
struct Keyword {
  std::string_view name;
  KeywordStep step;
  /// Applies the values that follow the keyword (c stands right after it) and answers true; changes
  /// nothing and answers false when they are not the values it needs.
  bool (*apply)(Settings& s, OptionReader& r, Cursor& c);
  /// True when each line adds an entry (echo:, defacc:), which a replayed block adds once.
  bool accumulates;
};

/// Every option keyword, in the order in which they were tried when each was tried in turn (the
/// order nearest_keyword prefers). No keyword begins another: a line begins with one at most.
std::span<const Keyword> option_keywords();

/// The keyword that line begins with, or nullptr.
const Keyword* keyword_of(std::string_view line);

/// Applies the option line, which begins with the keyword k; true when it had the values k needs.
bool apply_keyword(const Keyword& k, Settings& s, OptionReader& r, const std::string& line);

/// Cents of a pitch value; a value that is not a finite number ends the run.
double pitch_value(const std::string& word);

/// Cents of a period: a pitch value that also ends the run when it lies below unison (1/2, -1200.0),
/// which would make the scale run downwards.
double period_value(const std::string& word);

}  // namespace tnv
