#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/abcfield.h"

namespace tnv {

/// Follows the ABC text written for MIDI where the definitions are the plain MIDI keys of the
/// degrees, which a tuning table (timidity:, snt:) retunes, and finds the notes whose key lies
/// outside the 128 keys: no table retunes them, and abc2midi stores another key in their place
/// (key -2 as 254, 153 as 153 in a byte that allows 127).
class TableKeys {
 public:
  /// Notes named one by one in the warning; the rest are counted.
  static constexpr size_t k_listed = 10;

  /// Takes one line of the text written (without its line end), written for line `line` of the
  /// abp file.
  void line(std::string_view text, long line);

  /// The number of notes found outside the keys.
  long total() const { return m_total; }

  /// The warning, beginning with a line end and ending with an empty line: the notes with the file
  /// and line they were written for, their degrees (their keys less centre) and keys, and the
  /// degrees the keys hold. options names the keywords of the table (`timidity:'). Empty when no
  /// note was found.
  std::string warning(std::string_view file, std::string_view options, int centre) const;

 private:
  enum class Place { outside, header, body };

  // A distinct note outside the keys, as written: the line it was first met on and how often.
  struct Entry {
    std::string note;
    long line = 0;
    long key = 0;
    long count = 0;
  };

  void scan_music(std::string_view text, long line);
  void found(std::string_view note, long key, long line);

  Place m_place = Place::outside;
  AbcLineReader m_lines;
  std::vector<Entry> m_entries;
  long m_total = 0;
};

}  // namespace tnv
