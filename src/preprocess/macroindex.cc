#include "preprocess/macroindex.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/chars.h"
#include "sagittal/sagtext.h"

namespace tnv {

namespace {

// Longer names can never match: table names hold at most this many characters.
constexpr size_t k_max_name = MacroIndex::max_name;

static_assert(std::is_trivially_copyable_v<ValueNote> && std::is_standard_layout_v<ValueNote>);
static_assert(k_max_name <= UINT8_MAX && decltype(MacroDef::value)::capacity - 1 <= UINT8_MAX);

// True when text put between two others may leave an accidental sign right before a "/": it holds
// one, begins with "/" or ends with an accidental sign.
bool adds_accidental_slash(std::string_view text) {
  if (text.empty()) return false;
  const char last = text.back();
  return text[0] == '/' || last == '^' || last == '=' || last == '_' || has_accidental_slash(text);
}

}  // namespace

MacroIndex::MacroIndex(const MacroTable& macros) {
  m_entries = std::clamp(macros.nmacrodefs, 0, static_cast<int>(macros.macrodef.size()));
  m_slots.reserve(static_cast<size_t>(m_entries), 16, [](const Slot& slot) { return slot.hash; });
  for (int i = 0; i < m_entries; i++) {
    const MacroDef& def = macros.macrodef[static_cast<size_t>(i)];
    const std::string_view name = def.name.view();
    const uint32_t hash = name_hash(name);
    Slot& slot = m_slots[probe(name, hash)];
    if (!slot.free()) continue;  // an earlier definition of the name wins
    const std::string_view value = def.value.view();
    slot.hash = hash;
    slot.offset = static_cast<uint32_t>(m_text.size());
    slot.name_size = static_cast<uint8_t>(name.size());
    slot.value_size = static_cast<uint8_t>(value.size());
    name.copy(slot.head, k_head);
    // The note of the value follows it, as bytes that are all zero where it is none; kept beside
    // the value, it is at hand wherever the value is put.
    ValueNote note;
    std::array<char, sizeof note> bytes{};
    if (read_value_note(value, note)) {
      std::memcpy(bytes.data(), &note.sign, sizeof note.sign);
      std::memcpy(bytes.data() + offsetof(ValueNote, place), &note.place, sizeof note.place);
      bytes[offsetof(ValueNote, letter)] = static_cast<char>(note.letter);
      bytes[offsetof(ValueNote, sign_length)] = static_cast<char>(note.sign_length);
      bytes[offsetof(ValueNote, length)] = static_cast<char>(note.length);
    }
    m_text.append(name).append(value).append(bytes.data(), bytes.size());
  }
  for (int i = 0; i < m_entries; i++) {
    const MacroDef& def = macros.macrodef[static_cast<size_t>(i)];
    for (const char c : def.name.view()) m_in_names[static_cast<unsigned char>(c)] = true;
    for (const char c : def.value.view()) m_in_values[static_cast<unsigned char>(c)] = true;
    if (adds_accidental_slash(def.value.view())) m_accidental_slash = true;
  }
}

std::string_view MacroIndex::find(std::string_view name) const {
  if (name.size() > k_max_name) return {};
  // A name with a character that no name of the table holds is known at once to be none of them
  // (Sagittal pitches and ABC text, which references often hold, are such names).
  uint32_t hash = k_name_hash_start;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (!m_in_names[byte]) return {};
    hash = name_hash_step(hash, byte);
  }
  return find_hashed(name, name_hash_end(hash));
}

bool MacroIndex::defines(std::string_view name) const {
  return name.size() <= k_max_name && !m_slots[probe(name, name_hash(name))].free();
}

}  // namespace tnv
