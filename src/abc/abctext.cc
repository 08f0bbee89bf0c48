#include "abc/abctext.h"

#include <algorithm>

namespace tnv {

bool is_field_line(std::string_view t) {
  return t.size() > 1 && t[1] == ':' &&
         (is_upper(t[0]) || t[0] == 'w' || t[0] == 'd' || t[0] == 's' || t[0] == 'r');
}

std::string_view voice_name(std::string_view value) {
  size_t end = 0;
  while (end < value.size() && !is_space(value[end]) && value[end] != ']') end++;
  return value.substr(0, end);
}

bool staves_value(std::string_view line, std::string_view& value) {
  for (std::string_view name : {"%%staves", "%%score"}) {
    if (line.starts_with(name) && line.size() > name.size() && is_space(line[name.size()])) {
      value = line.substr(name.size());
      return true;
    }
  }
  return false;
}

ChordShape read_chord(std::string_view t, size_t i) {
  ChordShape shape;
  shape.plain = true;
  std::string_view length;
  size_t j = i + 1;
  while (j < t.size() && t[j] != ']') {
    const char c = t[j];
    // Blanks between the notes change nothing ([c2 e2] is [c2e2] to the consumers).
    if (c == ' ' || c == '\t') {
      j++;
      continue;
    }
    if (has_class(c, k_note_or_rest)) {
      // A note or rest: its octave marks and length; every note must have the same length.
      if (!is_note_letter(c)) shape.plain = false;
      j++;
      while (j < t.size() && has_class(t[j], k_octave_mark)) j++;
      const size_t start = j;
      j = skip_length(t, j);
      // Lengths are a few characters: compared in place, without a call.
      const std::string_view here = t.substr(start, j - start);
      if (shape.notes == 0) length = here;
      if (!same_short_text(here, length)) shape.plain = false;
      if (shape.notes < k_big) shape.notes++;
      continue;
    }
    if (c == '=' || c == '^' || c == '_') {
      while (j < t.size() && (t[j] == c || is_length_char(t[j]))) j++;
      if (j >= t.size() || !is_note_letter(t[j])) shape.plain = false;
      continue;
    }
    // A bar line or another "[" ends the text before the chord is closed; an annotation or a
    // decoration, like any other character, makes it more than notes.
    if (has_class(c, k_token_start)) {
      if (starts_bar(t, j) || c == '[') return ChordShape();
      size_t next = skip_annotation(t, j);
      if (next == j) next = skip_decoration(t, j);
      if (next != j) {
        shape.plain = false;
        j = next;
        continue;
      }
    }
    shape.plain = false;
    j++;
  }
  if (j >= t.size() || shape.notes == 0) return ChordShape();
  shape.chord = true;
  shape.end = j + 1;
  return shape;
}

size_t chord_end(std::string_view t, size_t i) {
  bool note = false;
  size_t j = i + 1;
  while (j < t.size()) {
    // Notes, accidentals, octave marks and lengths pass; a note or rest among them makes it a chord.
    const size_t mark = find_class<k_chord_mark>(t, j);
    for (; !note && j < mark; j++) note = has_class(t[j], k_note_or_rest);
    if (mark == t.size()) break;
    j = mark;
    const char c = t[j];
    if (c == ']') return note ? j + 1 : 0;
    if (starts_bar(t, j) || c == '[') return 0;
    // An annotation or a decoration is passed over whole, notes and all; a lone "!" or "+", or a
    // ":" before a digit, is a character like any other.
    size_t next = skip_annotation(t, j);
    if (next == j) next = skip_decoration(t, j);
    j = next != j ? next : j + 1;
  }
  return 0;
}

}  // namespace tnv
