#include "preprocess/tablekeys.h"

#include <algorithm>

#include "common/abcfield.h"
#include "common/chars.h"
#include "common/fatal.h"

namespace tnv {

namespace {

// Octave marks are counted this far either way: any key beyond is as far outside.
constexpr long k_max_marks = 1000;

// The semitone of each note letter above C.
long semitone(char letter) {
  static constexpr long k_semitones[] = {9, 11, 0, 2, 4, 5, 7};  // a to g
  return k_semitones[(letter | 0x20) - 'a'];
}

// Where the text that starts at i and ends with the character close ends: one past it, or the
// end of the text.
size_t past(std::string_view text, size_t i, char close) {
  const size_t end = text.find(close, i + 1);
  return end == std::string_view::npos ? text.size() : end + 1;
}

}  // namespace

void TableKeys::line(std::string_view text, long line) {
  switch (m_lines.read(text)) {
    case AbcLine::block:
      return;
    case AbcLine::tune_start:
      m_place = Place::header;
      return;
    case AbcLine::blank:
      m_place = Place::outside;
      return;
    case AbcLine::field:
      if (text[0] == 'K' && m_place == Place::header) m_place = Place::body;
      return;
    case AbcLine::other:
      if (m_place == Place::body) scan_music(text, line);
      return;
  }
}

// The notes of a line of music, with their accidentals and octave marks; comments, annotations,
// decorations and inline fields hold none.
void TableKeys::scan_music(std::string_view text, long line) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') return;
    if (c == '"' || c == '!' || c == '+') {
      i = past(text, i, c);
      continue;
    }
    if (c == '[' && is_field(text.substr(i + 1))) {
      i = past(text, i, ']');
      continue;
    }
    const size_t start = i;
    long key = 0;
    // The accidental: each sign a semitone; one with a fraction is a bend of its letter's key.
    while (i < text.size() && (text[i] == '^' || text[i] == '_' || text[i] == '=')) {
      key += text[i] == '^' ? 1 : text[i] == '_' ? -1 : 0;
      i++;
    }
    if (i < text.size() && (is_digit(text[i]) || text[i] == '/')) {
      key = 0;
      while (i < text.size() && (is_digit(text[i]) || text[i] == '/')) i++;
    }
    if (i == text.size() || !is_note_letter(text[i])) {
      i = std::max(i, start + 1);
      continue;
    }
    const char letter = text[i++];
    key += (letter >= 'a' ? 72 : 60) + semitone(letter);
    long marks = 0;
    for (; i < text.size() && (text[i] == '\'' || text[i] == ','); i++)
      marks = std::clamp(marks + (text[i] == '\'' ? 1 : -1), -k_max_marks, k_max_marks);
    key += 12 * marks;
    if (key < 0 || key > 127) found(text.substr(start, i - start), key, line);
  }
}

void TableKeys::found(std::string_view note, long key, long line) {
  m_total++;
  for (Entry& e : m_entries) {
    if (e.note == note) {
      e.count++;
      return;
    }
  }
  m_entries.push_back(Entry{std::string(note), line, key, 1});
}

std::string TableKeys::warning(std::string_view file, std::string_view options, int centre) const {
  if (m_total == 0) return {};
  const std::string name(file);
  std::string out =
      format("\nWARNING: %ld NOTE%s ON MIDI KEYS OUTSIDE 0 TO 127, WHICH NO TUNING TABLE RETUNES (%.*s):\n",
             m_total, m_total == 1 ? " LIES" : "S LIE", static_cast<int>(options.size()), options.data());
  const size_t listed = std::min(m_entries.size(), k_listed);
  for (size_t k = 0; k < listed; k++) {
    const Entry& e = m_entries[k];
    out += format("%s:%ld: %s (degree %ld, key %ld) %s\n", name.c_str(), e.line, e.note.c_str(),
                  e.key - centre, e.key,
                  e.count == 1   ? "once"
                  : e.count == 2 ? "twice"
                                 : format("%ld times", e.count).c_str());
  }
  if (m_entries.size() > listed) out += format("... and %zu more\n", m_entries.size() - listed);
  out += format(
      "         In their place abc2midi writes other keys (key -2 as 254). The keys hold degrees %d to\n"
      "         %d (degree 0 on key %d, `centre:'): keep the music within them, or move degree 0.\n\n",
      -centre, 127 - centre, centre);
  return out;
}

}  // namespace tnv
