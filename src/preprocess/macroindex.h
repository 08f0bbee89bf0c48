#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/opentable.h"
#include "preprocess/accidpass.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// An index of the macro table from name to value, built once so that a lookup costs time in
/// proportion to the name's length. The first definition of a name wins. Names and values are kept
/// side by side in one block, and the hash table holds small slots pointing into it, so that a
/// lookup touches few cache lines.
class MacroIndex {
 public:
  /// Indexes entries 0 to nmacrodefs - 1 of the macro table (a copy: later changes to it are not
  /// seen).
  explicit MacroIndex(const MacroTable& macros);

  /// The value of the first definition of name; empty when there is none or its value is empty.
  std::string_view find(std::string_view name) const;

  /// True when name has a definition, also one whose value is empty.
  bool defines(std::string_view name) const;

  /// True when some name holds the character c: a name with any other character is none of them.
  bool names_hold(unsigned char c) const { return m_in_names[c]; }

  /// Like find, for a name of at most max_name characters, each of which some name holds (see
  /// names_hold), whose name_hash the caller has taken.
  std::string_view find_hashed(std::string_view name, uint32_t hash) const {
    const Slot& slot = m_slots[probe(name, hash)];
    if (slot.free()) return {};
    return std::string_view(m_text.data() + slot.offset + slot.name_size, slot.value_size);
  }

  /// The note that value is, read as the accidental pass reads it; false when the value is not one
  /// note. value must be one that this index gave.
  bool value_note(std::string_view value, ValueNote& note) const {
    std::memcpy(&note, value.data() + value.size(), sizeof note);
    return note.length > 0;
  }

  /// The longest name a table entry can have.
  static constexpr size_t max_name = decltype(MacroDef::name)::capacity - 1;

  /// The number of table entries indexed (nmacrodefs when the index was built).
  int entries() const { return m_entries; }

  /// True when some value holds the character c.
  bool values_hold(char c) const { return m_in_values[static_cast<unsigned char>(c)]; }

  /// True when a value put in text may give it an accidental sign right before a "/": the value
  /// holds one, begins with "/" or ends with an accidental sign.
  bool values_may_add_accidental_slash() const { return m_accidental_slash; }

 private:
  /// The first bytes of a name that a slot holds itself, so that most names are compared without
  /// a visit to m_text.
  static constexpr size_t k_head = 6;

  /// One indexed entry: its name at offset in m_text, its value right after the name (and after the
  /// value, the bytes of its ValueNote), and the name's first bytes (the rest zero).
  struct Slot {
    uint32_t hash = 0;
    uint32_t offset = k_free;
    uint8_t name_size = 0;
    uint8_t value_size = 0;
    char head[k_head] = {};
    bool free() const { return offset == k_free; }
  };
  static constexpr uint32_t k_free = UINT32_MAX;

  /// True when the slot holds name.
  bool holds(const Slot& slot, std::string_view name, uint32_t hash) const {
    if (slot.hash != hash || slot.name_size != name.size()) return false;
    // A short name is all in the slot.
    const size_t head = std::min(name.size(), k_head);
    for (size_t i = 0; i < head; i++)
      if (slot.head[i] != name[i]) return false;
    return name.size() <= k_head ||
           std::string_view(m_text).substr(slot.offset + k_head, name.size() - k_head) == name.substr(k_head);
  }

  /// The index of the slot holding name, or of the free slot where it belongs.
  size_t probe(std::string_view name, uint32_t hash) const {
    return m_slots.probe(hash, [&](const Slot& slot) { return holds(slot, name, hash); });
  }

  OpenTable<Slot> m_slots;
  std::string m_text;  // the names, values and notes of the entries, one after the other
  int m_entries = 0;
  std::array<bool, 256> m_in_names{};   // the characters that the names hold
  std::array<bool, 256> m_in_values{};  // the characters that the values hold
  bool m_accidental_slash = false;
};

}  // namespace tnv
