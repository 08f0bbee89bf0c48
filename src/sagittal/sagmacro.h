#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chars.h"
#include "common/opentable.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

/// Told of a reference that is left as written: the line, the offset of its left delimiter and the
/// text between the delimiters.
using LeftAsWritten = std::function<void(std::string_view line, size_t open, std::string_view content)>;

/// Writes the name of degree d in the replacement alias column, which the literal output mode gives a
/// Sagittal note snapped to the scale.
using DegreeName = std::function<void(std::string& name, int d)>;

/// The notes that sagittalprocmac has made of the contents of references, so that a content met again
/// is looked up, not converted again. They hold for one target and one state of the settings: clear
/// them whenever the settings change. At most k_max_notes are kept; then they start afresh.
class SagittalNotes {
 public:
  /// True when a note has been made of content (empty: no Sagittal pitch), which is then in note
  /// until the next remember or clear; hash is the name_hash of content.
  bool find(std::string_view content, uint32_t hash, std::string_view& note) const {
    if (m_slots.empty()) return false;
    const Slot& slot = m_slots[slot_of(content, hash)];
    if (slot.free()) return false;
    note = std::string_view(m_text.data() + slot.offset + slot.content_size, slot.note_size);
    return true;
  }
  void remember(std::string_view content, std::string_view note);
  void clear() {
    m_slots.clear();
    m_text.clear();
    m_used = 0;
  }

 private:
  static constexpr size_t k_max_notes = 16384;
  // One note: its content at offset in m_text, the note right after it. Small, so that the slots
  // of the few hundred contents of a score stay in the nearest cache.
  struct Slot {
    uint32_t hash = 0;
    uint32_t offset = k_free;
    uint32_t content_size = 0;
    uint32_t note_size = 0;
    bool free() const { return offset == k_free; }
  };
  static constexpr uint32_t k_free = UINT32_MAX;
  // The slot holding content, or the free slot where it belongs; m_slots is not empty.
  size_t slot_of(std::string_view content, uint32_t hash) const {
    return m_slots.probe(hash, [&](const Slot& slot) {
      if (slot.hash != hash || slot.content_size != content.size()) return false;
      // Contents are a few characters: compared here rather than by a call.
      const char* stored = m_text.data() + slot.offset;
      size_t k = 0;
      while (k < content.size() && stored[k] == content[k]) k++;
      return k == content.size();
    });
  }
  OpenTable<Slot> m_slots;
  std::string m_text;  // the contents and notes, one after the other
  size_t m_used = 0;
};

/// True when the definitions are the plain MIDI keys of the degrees and a tuning table (timidity:,
/// snt:) retunes them: for MIDI, a Sagittal pitch then becomes the key of its degree too.
bool degrees_are_table_keys(const Settings& s);

/// Appends to out the note for the content of a Sagittal macro reference ([/|\C5] holds /|\C5),
/// made for the target or recalled from notes when given; false, with nothing appended, when the
/// content is no Sagittal pitch. Traced with inspect.
bool sagittal_note(const Settings& s, RunState& r, std::string_view content, Target target,
                   const DegreeName& replacement_name, SagittalNotes* notes, std::string& out);
/// sagittal_note for a content of which notes holds no note (or with notes not to be used): makes
/// the note, remembers it in notes when given, traces it with inspect and appends it.
bool make_sagittal_note(const Settings& s, RunState& r, std::string_view content, Target target,
                        const DegreeName& replacement_name, SagittalNotes* notes, std::string& out);

/// sagittal_note for a content whose name_hash the caller has taken. A note made before is appended
/// here, without a call.
inline bool sagittal_note(const Settings& s, RunState& r, std::string_view content, uint32_t hash,
                          Target target, const DegreeName& replacement_name, SagittalNotes* notes,
                          std::string& out) {
  std::string_view note;
  if (s.inspect || !notes || !notes->find(content, hash, note))
    return make_sagittal_note(s, r, content, target, replacement_name, notes, out);
  if (note.empty()) return false;
  out.append(note);
  return true;
}

/// Replaces every Sagittal macro reference of line by an ABC note for the target; replacement_name
/// names degrees in the literal mode. left_as_written, when given, is told of each reference that is
/// no Sagittal pitch (but not of an empty one, which names nothing). notes, when given, keeps the notes made
/// (not while tracing with inspect).
int sagittalprocmac(const Settings& s, RunState& r, std::string& line, Target target,
                    const DegreeName& replacement_name, const LeftAsWritten* left_as_written = nullptr,
                    SagittalNotes* notes = nullptr);

}  // namespace tnv
