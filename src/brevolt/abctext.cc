/*
 * Small parsers that pick fields, voice names and staff layouts out of ABC text, returning views
 * into the caller's text.
 */
#include "brevolt/abctext.h"

#include <algorithm>

namespace tnv::bv {

bool is_field_line(std::string_view t) {
  return t.size() > 1 && t[1] == ':' &&
         (is_upper(t[0]) || t[0] == 'w' || t[0] == 'd' || t[0] == 's' || t[0] == 'r');
}

std::string_view field_value(std::string_view field) {
  // A field shorter than two characters gives an empty value; cutting past its end would be
  // undefined.
  field.remove_prefix(std::min<size_t>(2, field.size()));
  while (!field.empty() && is_space(field.front())) field.remove_prefix(1);
  return field;
}

std::string_view voice_name(std::string_view value) {
  size_t end = 0;
  while (end < value.size() && !is_space(value[end]) && value[end] != ']') end++;
  return value.substr(0, end);
}

bool staves_value(std::string_view line, std::string_view& value) {
  for (std::string_view name : {"%%staves", "%%score"}) {
    // The blank required after the name keeps a longer word from matching.
    if (line.substr(0, name.size()) == name && line.size() > name.size() && is_space(line[name.size()])) {
      value = line.substr(name.size());
      return true;
    }
  }
  return false;
}

}  // namespace tnv::bv
