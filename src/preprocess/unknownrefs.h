#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/edit_distance.h"
#include "common/opentable.h"
#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv {

class MacroIndex;

/// A file whose lines are scanned for references: its name, the number of the line being scanned,
/// and what carries from one line to the next.
struct RefSource {
  std::string name;
  bool included = false;  // an included file: its text is copied as it stands, never processed
  long line = 0;          // the current line, counted from 1
  bool in_block = false;  // the current line stands inside a %%begin... %%end... block
  int file = -1;          // the index of the name in the report, once it is needed there
};

/// True when text, standing between the delimiters, is ABC of its own: an inline field ([K:G], any
/// letter and a colon), a chord of notes with their decorations, accidentals, octave marks, lengths
/// and ties ([CEG], [^c2e2], [C-E-], [vC]), a repeat ending ([1) or a bar line ([|).
bool reads_as_abc(std::string_view text);

/// The defined name (one with a value) nearest to name when it is close and no other is as close;
/// among equally near names, the one that ends in the same octave marks as name. Empty otherwise.
std::string nearest_name(const Settings& s, const MacroTable& macros, std::string_view name);

/// The references of a run that match no definition, remembered where they are met and reported in
/// one block at the end. Nothing is done for a reference that a definition replaces: the work starts
/// at a miss, and memory is taken only for a name met for the first time.
class UnknownRefs {
 public:
  /// Reads the settings in force at each call (unknownrefs:, the delimiters) and looks names up in
  /// index, which must outlive this.
  UnknownRefs(const Settings& s, const MacroTable& macros, const MacroIndex& index)
      : m_s(s), m_macros(macros), m_index(index) {}

  /// Starts the next line of source (text without its line end): counts it, and notes whether it
  /// is music at all (comments, information fields and %%begin blocks are not).
  void start_line(RefSource& source, std::string_view text);

  /// A reference left as written: its name follows the left delimiter at offset open of text, the
  /// current line (or the line as expanded so far). Remembered unless unknownrefs is 0, the name is
  /// defined, it reads as ABC, or it stands in an annotation or comment.
  void missed(std::string_view text, size_t open, std::string_view name);

  /// A reference whose name is a degree name of the tuning, with octave marks that take it outside
  /// the range of the definitions: remembered with its degree, also where its text reads as ABC or
  /// as a Sagittal pitch. True for such a name. With Sagittal processing on, the expansion asks this
  /// of every name it does not find, before the name is converted as a Sagittal pitch.
  bool degree_outside_range(std::string_view text, size_t open, std::string_view name);

  /// The report, beginning with a line end and ending with an empty line; empty when no reference
  /// was remembered.
  std::string message() const;

  /// Writes the warning to standard error, or ends the run (status -1) with the error.
  void finish() const;

 private:
  /// A distinct name (its first 63 bytes): where it was met first, how often, and the delimiters it
  /// was written with.
  struct Entry {
    std::string name;
    uint32_t hash = 0;
    int file = 0;
    long line = 0;
    long count = 0;
    std::string left, right;
    bool degree = false;  // a degree name outside the range
  };

  /// A slot of a table of names: 1 + the index of an entry, 0 when free.
  struct Slot {
    uint32_t entry = 0;
    bool free() const { return entry == 0; }
  };

  /// The degree names of the tuning, each with the first scale line that has it, found by hash.
  class DegreeNames {
   public:
    void add(std::string name, int line);
    /// The line of name, or -1.
    int line_of(std::string_view name) const;
    bool empty() const { return m_names.empty(); }
    /// False when no name begins with c: a quick answer for most text that names no degree.
    bool may_begin(char c) const { return m_first[static_cast<unsigned char>(c)]; }

   private:
    struct Name {
      std::string name;
      int line = 0;
      uint32_t hash = 0;
    };
    size_t slot_of(std::string_view name, uint32_t hash) const;
    std::vector<Name> m_names;
    OpenTable<Slot> m_slots;
    std::bitset<256> m_first;  // the first characters of the names
  };

  /// The slot of m_slots that holds the entry of key, or the free slot where it belongs.
  size_t slot_of(std::string_view key, uint32_t hash) const;
  bool outside_annotations_and_comments(std::string_view text, size_t open);
  bool defined(std::string_view name);
  void count(Entry& entry);
  void remember(std::string_view key, uint32_t hash, bool degree = false);
  /// True when the base of name (the name without octave marks) is a degree name of the tuning and
  /// the degree that name stands for, degree, lies outside the range in force.
  bool outside_range(std::string_view name, long long& degree) const;
  bool in_music(std::string_view text, size_t open);

  const Settings& m_s;
  const MacroTable& m_macros;
  const MacroIndex& m_index;
  RefSource* m_source = nullptr;
  // The current line: whether it is music, and how far it has been read for quotes and comments.
  bool m_music = false;
  bool m_looked = false;    // searched for quotes and comment marks
  size_t m_quote_at = 0;    // the next quote not yet read, or npos
  size_t m_percent_at = 0;  // the next percent sign not yet read, or npos
  bool m_quoted = false;
  bool m_commented = false;
  std::string m_scratch;
  std::vector<Entry> m_entries;  // in the order of first use
  OpenTable<Slot> m_slots;
  std::vector<std::string> m_files;
  long m_total = 0;
  bool m_full = false;  // names beyond the limit were counted, not kept
  bool m_error = false;
  // The degree names of the tuning, made at the first name looked up: as written in the scale
  // lines, and in Sagittal columns in their canonical form.
  mutable bool m_degree_names_made = false;
  mutable DegreeNames m_plain_names;
  mutable DegreeNames m_sagittal_names;
};

}  // namespace tnv
