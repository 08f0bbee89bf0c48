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

}  // namespace tnv
