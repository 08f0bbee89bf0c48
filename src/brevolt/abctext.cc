#include "brevolt/abctext.h"

#include <algorithm>

namespace tnv::bv {

bool is_field_line(std::string_view t) {
  return t.size() > 1 && t[1] == ':' &&
         (is_upper(t[0]) || t[0] == 'w' || t[0] == 'd' || t[0] == 's' || t[0] == 'r');
}

std::string_view field_value(std::string_view field) {
  field.remove_prefix(std::min<size_t>(2, field.size()));
  while (!field.empty() && is_space(field.front())) field.remove_prefix(1);
  return field;
}

std::string_view voice_name(std::string_view value) {
  size_t end = 0;
  while (end < value.size() && !is_space(value[end]) && value[end] != ']') end++;
  return value.substr(0, end);
}

bool starts_bar(std::string_view t, size_t i) {
  const char c = t[i];
  const bool digit_next = i + 1 < t.size() && is_digit(t[i + 1]);
  if (c == '[') return digit_next || (i + 1 < t.size() && t[i + 1] == '|');
  return c == '|' || c == '&' || (c == ':' && !digit_next);
}

size_t bar_token_end(std::string_view t, size_t i) {
  if (t[i] == '&') return i + 1;
  if (t[i] == '[') i++;
  while (i < t.size() && (t[i] == ':' || t[i] == ']' || t[i] == '|' || is_digit(t[i]))) i++;
  return i;
}

size_t skip_inline_field(std::string_view t, size_t i) {
  if (i + 2 >= t.size() || t[i] != '[' || t[i + 2] != ':') return i;
  const size_t close = t.find(']', i);
  return close == std::string_view::npos ? t.size() : close + 1;
}

size_t skip_annotation(std::string_view t, size_t i) {
  if (i >= t.size() || t[i] != '"') return i;
  const size_t close = t.find('"', i + 1);
  return close == std::string_view::npos ? t.size() : close + 1;
}

size_t skip_decoration(std::string_view t, size_t i) {
  if (i >= t.size()) return i;
  const char c = t[i];
  if (c == '+') {
    const size_t close = t.find('+', i + 1);
    return close == std::string_view::npos ? t.size() : close + 1;
  }
  if (c != '!') return i;
  // A "!" is a decoration only with a partner before white space, a bar character or "[".
  for (size_t j = i + 1; j < t.size(); j++) {
    const char d = t[j];
    if (d == '!') return j + 1;
    if (is_space(d) || d == '|' || d == '[' || d == ':' || d == ']') return i;
  }
  return i;
}

bool staves_value(std::string_view line, std::string_view& value) {
  for (std::string_view name : {"%%staves", "%%score"}) {
    if (line.substr(0, name.size()) == name && line.size() > name.size() && is_space(line[name.size()])) {
      value = line.substr(name.size());
      return true;
    }
  }
  return false;
}

size_t skip_length(std::string_view t, size_t i) {
  while (i < t.size() && is_length_char(t[i])) i++;
  return i;
}

}  // namespace tnv::bv
