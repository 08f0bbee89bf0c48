#include "preprocess/expand.h"

#include <algorithm>

#include "common/chars.h"
#include "preprocess/unknownrefs.h"
#include "sagittal/sagittal.h"

namespace tnv {

namespace {

// Longer names can never match: table names hold at most this many characters.
constexpr size_t k_max_name = decltype(MacroDef::name)::capacity - 1;

static_assert(k_max_name <= UINT8_MAX && decltype(MacroDef::value)::capacity - 1 <= UINT8_MAX);

// A Sagittal pitch is read from its first 127 characters only.
constexpr size_t k_max_sagittal = 127;

// FNV-1a over the bytes of a name.
uint32_t hash_name(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// The value for name: as written first, then (with Sagittal columns) in its canonical order, since
// only the Sagittal names of the table are stored normalised.
std::string_view lookup(const Settings& s, const MacroIndex& index, std::string_view name,
                        std::string& scratch) {
  std::string_view value = index.find(name);
  if (!value.empty() || !s.usingsagittalalias) return value;
  scratch.assign(name.substr(0, k_max_sagittal));
  if (!normalizesagittal(s, scratch)) return {};
  return index.find(scratch);
}

}  // namespace

MacroIndex::MacroIndex(const Settings& s) {
  m_entries = std::clamp(s.nmacrodefs, 0, static_cast<int>(s.macrodef.size()));
  size_t size = 16;
  while (size < static_cast<size_t>(m_entries) * 2) size *= 2;
  m_slots.resize(size);
  m_mask = size - 1;
  for (int i = 0; i < m_entries; i++) {
    const MacroDef& def = s.macrodef[static_cast<size_t>(i)];
    const std::string_view name = def.name.view();
    const uint32_t hash = hash_name(name);
    Slot& slot = m_slots[probe(name, hash)];
    if (slot.offset != k_free) continue;  // an earlier definition of the name wins
    const std::string_view value = def.value.view();
    slot.hash = hash;
    slot.offset = static_cast<uint32_t>(m_text.size());
    slot.name_size = static_cast<uint8_t>(name.size());
    slot.value_size = static_cast<uint8_t>(value.size());
    name.copy(slot.head, k_head);
    m_text.append(name).append(value);
  }
}

bool MacroIndex::holds(const Slot& slot, std::string_view name, uint32_t hash) const {
  if (slot.hash != hash || slot.name_size != name.size()) return false;
  // A short name is all in the slot.
  const size_t head = std::min(name.size(), k_head);
  for (size_t i = 0; i < head; i++)
    if (slot.head[i] != name[i]) return false;
  return name.size() <= k_head ||
         std::string_view(m_text).substr(slot.offset + k_head, name.size() - k_head) == name.substr(k_head);
}

size_t MacroIndex::probe(std::string_view name, uint32_t hash) const {
  for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
    const Slot& slot = m_slots[i];
    if (slot.offset == k_free || holds(slot, name, hash)) return i;
  }
}

std::string_view MacroIndex::find(std::string_view name) const {
  if (name.size() > k_max_name) return {};
  const Slot& slot = m_slots[probe(name, hash_name(name))];
  if (slot.offset == k_free) return {};
  return std::string_view(m_text).substr(slot.offset + slot.name_size, slot.value_size);
}

bool MacroIndex::defines(std::string_view name) const {
  return name.size() <= k_max_name && m_slots[probe(name, hash_name(name))].offset != k_free;
}

void expand_macros(const Settings& s, const MacroIndex& index, std::string_view line, std::string& out,
                   UnknownRefs* unknown) {
  const std::string_view left = s.leftd.view();
  const std::string_view right = s.rightd.view();
  // Without a left delimiter there is nothing to find a reference by.
  if (left.empty()) {
    out.append(line);
    return;
  }
  constexpr size_t npos = std::string_view::npos;
  // The rest of the line holds a right delimiter while the scan is at or before its last one.
  const size_t last_right = line.rfind(right);
  // The first right delimiter at or after the last place looked from; the scan only moves on, so
  // each part of the line is searched once.
  size_t next_right = 0;
  bool right_known = false;
  std::string scratch;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t at =
        line.size() - pos > left.size() + right.size() && last_right != npos && last_right >= pos
            ? find_text(line, left, pos)
            : npos;
    if (at == npos) break;
    // The name runs to the first right delimiter after the left one; a left delimiter with none
    // after it opens no reference, and the rest of the line is text.
    const size_t begin = at + left.size();
    if (!right_known || next_right < begin) next_right = find_text(line, right, begin), right_known = true;
    if (next_right == npos) break;
    out.append(line.substr(pos, at - pos));
    const size_t end = next_right;
    const std::string_view value = lookup(s, index, line.substr(begin, end - begin), scratch);
    if (value.empty()) {
      // Unknown: the left delimiter is text, and the name and what follows are scanned again.
      if (unknown) unknown->missed(line, at, line.substr(begin, end - begin));
      out.append(left);
      pos = begin;
    } else {
      out.append(value);
      pos = end + right.size();
    }
  }
  if (pos < line.size()) out.append(line.substr(pos));
}

}  // namespace tnv
