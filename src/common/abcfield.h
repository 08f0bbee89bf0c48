#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/chars.h"

namespace tnv {

/// True when text begins as a field: a letter and a colon ("K:G", or "[K:G]" with the bracket cut).
inline bool is_field(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' && is_letter(text[0]);
}

/// True when text begins as a field or as the continuation of one ("+:").
inline bool is_field_or_continuation(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' && (is_letter(text[0]) || text[0] == '+');
}

/// The value of a field such as "K:G" or "[K:G" (the bracket already cut): what follows the letter
/// and its colon, without leading white space.
inline std::string_view field_value(std::string_view field) {
  field.remove_prefix(std::min<size_t>(2, field.size()));
  while (!field.empty() && is_space(field.front())) field.remove_prefix(1);
  return field;
}

/// True when text is a field line of the given letter ("X:" and what follows); value is then what
/// follows the colon, without the blanks (spaces and tabs) before it.
inline bool field_value(std::string_view text, char letter, std::string_view& value) {
  if (text.size() < 2 || text[0] != letter || text[1] != ':') return false;
  size_t i = 2;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  value = text.substr(i);
  return true;
}

/// What a line of ABC text is to the shape of its tunes: a line of a %%begin... %%end... block
/// (PostScript or text, which holds no music), the X: field that starts a tune, a blank line
/// (which ends one), another field or its continuation, or other text.
enum class AbcLine { block, tune_start, blank, field, other };

/// Reads the lines of ABC text one after another, following the blocks: a blank line inside a
/// block does not end the tune.
class AbcLineReader {
 public:
  AbcLine read(std::string_view text) {
    if (m_in_block) {
      if (text.starts_with("%%end")) m_in_block = false;
      return AbcLine::block;
    }
    if (text.starts_with("%%begin")) {
      m_in_block = true;
      return AbcLine::block;
    }
    if (text.starts_with("X:")) return AbcLine::tune_start;
    if (is_blank_line(text)) return AbcLine::blank;
    return is_field_or_continuation(text) ? AbcLine::field : AbcLine::other;
  }

 private:
  bool m_in_block = false;  // between a %%begin... line and its %%end... line
};

}  // namespace tnv
