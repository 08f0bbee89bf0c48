#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "driver/settings.h"

namespace tnv {

/// An index of the macro table from name to value, built once so that a lookup costs time in
/// proportion to the name's length. The first definition of a name wins.
class MacroIndex {
 public:
  /// Indexes entries 0 to nmacrodefs - 1 of s.macrodef; the views point into s.
  explicit MacroIndex(const Settings& s);

  /// The value of the first definition of name; empty when there is none or its value is empty.
  std::string_view find(std::string_view name) const;

  /// The number of table entries indexed (nmacrodefs when the index was built).
  int entries() const { return m_entries; }

 private:
  std::unordered_map<std::string_view, std::string_view> m_values;
  int m_entries = 0;
};

/// Appends line to out with every macro reference between leftd and rightd replaced by its value.
/// Unknown names are copied as text; values are never scanned again.
void expand_macros(const Settings& s, const MacroIndex& index, std::string_view line, std::string& out);

}  // namespace tnv
