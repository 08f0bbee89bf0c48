#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "abc/abcpitch.h"
#include "common/abcfield.h"
#include "common/chars.h"
#include "common/digits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tnv {

/// Character classes of ABC text as the scan of a tune body reads them.
inline bool is_note_or_rest(char c) { return is_note_letter(c) || c == 'x' || c == 'z'; }
inline bool is_length_char(char c) { return is_digit(c) || c == '/'; }

/// Classes of characters for the scans, looked up in one table; a character may be in several, and
/// plain text is in none.
enum CharClass : uint8_t {
  /// The note letters and the rests x and z.
  k_note_or_rest = 1,
  /// May start a token of its own: a bar line, a "[" field or chord, an annotation, a decoration,
  /// an accidental, a chord's end.
  k_token_start = 2,
  /// May start a bar line, an inline field, an annotation or a decoration: what the look-ahead
  /// scans stop at.
  k_span_start = 4,
  /// The rests of whole bars, X and Z.
  k_bar_rest = 8,
  /// Keeps the time of a line of music when voice overlays repeat it: blanks, lengths, broken
  /// rhythm, ":" of a repeat, the fermata H and the spacer y (a tuplet's "(" only before a digit).
  k_timing = 16,
  /// The octave marks "'" and ",".
  k_octave_mark = 32,
  /// What may end the text of a chord or hide its "]": the token starts other than accidentals.
  k_chord_mark = 64,
};

constexpr std::array<uint8_t, 256> make_char_classes() {
  std::array<uint8_t, 256> classes{};
  const auto add = [&classes](std::string_view chars, CharClass c) {
    for (const char ch : chars) classes[static_cast<unsigned char>(ch)] |= c;
  };
  add("ABCDEFGabcdefgxz", k_note_or_rest);
  add("[]|&:\"!+=^_", k_token_start);
  add("[|&:\"!+", k_span_start);
  add("XZ", k_bar_rest);
  add(" \t\n\v\f\r0123456789/<>:Hy", k_timing);
  add("',", k_octave_mark);
  add("[]|&:\"!+", k_chord_mark);
  return classes;
}
inline constexpr std::array<uint8_t, 256> k_char_classes = make_char_classes();

/// The classes of c.
inline uint8_t char_classes(char c) { return k_char_classes[static_cast<unsigned char>(c)]; }

/// True when c is in any of the classes.
inline bool has_class(char c, uint8_t classes) {
  return (k_char_classes[static_cast<unsigned char>(c)] & classes) != 0;
}

/// The characters in any of the classes, in the order of their codes.
template <uint8_t Classes>
constexpr auto class_members() {
  constexpr size_t count = [] {
    size_t n = 0;
    for (const uint8_t classes : k_char_classes) n += (classes & Classes) != 0 ? 1 : 0;
    return n;
  }();
  std::array<char, count> members{};
  size_t k = 0;
  for (size_t c = 0; c < k_char_classes.size(); c++)
    if ((k_char_classes[c] & Classes) != 0) members[k++] = static_cast<char>(c);
  return members;
}

/// Where the first character in any of the classes stands in t at or after i; t.size() when none
/// does. The text between two such characters is most often short and its end hard to foretell,
/// so it is searched without a branch per character: where the processor has 16-byte vectors,
/// sixteen characters at a time are compared with each member of the classes; then eight at a
/// time are looked up in the table.
template <uint8_t Classes>
inline size_t find_class(std::string_view t, size_t i) {
  const char* s = t.data();
#if defined(__SSE2__)
  static constexpr auto k_members = class_members<Classes>();
  for (; i + 16 <= t.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i hits = _mm_setzero_si128();
    for (const char c : k_members) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  for (; i + 8 <= t.size(); i += 8) {
    unsigned hits = 0;
    for (unsigned k = 0; k < 8; k++) hits |= (has_class(s[i + k], Classes) ? 1u : 0u) << k;
    if (hits != 0) return i + static_cast<size_t>(std::countr_zero(hits));
  }
  while (i < t.size() && !has_class(t[i], Classes)) i++;
  return i;
}

/// True when c is plain text: no note, rest or token start.
inline bool is_plain(char c) { return !has_class(c, k_note_or_rest | k_token_start); }

/// A field line: a capital letter or one of w, d, s, r, then a colon, at the start of the text.
bool is_field_line(std::string_view t);

/// The name of a voice from the value of its V: field: the first word.
std::string_view voice_name(std::string_view value);

/// True when the ":" at i stands in the head of a tuplet, "(p:q:r", whose q and r may be left out
/// ("(3::2", "(3:2:", "(3::"): read back from it, digits and at most one ":" before, "(" and a
/// digit first.
inline bool in_tuplet_head(std::string_view t, size_t i) {
  const auto digits_before = [&t](size_t j) {
    while (j > 0 && is_digit(t[j - 1])) j--;
    return j;
  };
  size_t j = digits_before(i);
  if (j > 0 && t[j - 1] == ':') j = digits_before(j - 1);
  return j > 0 && t[j - 1] == '(' && j < t.size() && is_digit(t[j]);
}

/// True when the low byte of ch is ":", "]" or "|": a character of a bar line.
inline bool isbar(int ch) {
  const int low = ch & 0xff;
  return low == ':' || low == ']' || low == '|';
}

/// True when a bar token starts at i: "|", "&", ":" not followed by a digit and standing in no
/// tuplet's head, or "[" before a digit or "|" (a repeat ending, a bar).
inline bool starts_bar(std::string_view t, size_t i) {
  const char c = t[i];
  const bool digit_next = i + 1 < t.size() && is_digit(t[i + 1]);
  if (c == '[') return digit_next || (i + 1 < t.size() && t[i + 1] == '|');
  return c == '|' || c == '&' || (c == ':' && !digit_next && !in_tuplet_head(t, i));
}

/// End of the bar token that starts at i: a leading "&" or "[" and the run of ":", "]", "|" and
/// digits after it ("&" alone stands for itself).
inline size_t bar_token_end(std::string_view t, size_t i) {
  if (t[i] == '&') return i + 1;
  if (t[i] == '[') i++;
  while (i < t.size() && (isbar(t[i]) || is_digit(t[i]))) i++;
  return i;
}

/// End of the inline field ("[K:G]") that starts at i, one past its "]" or the end of the text; i
/// itself when none starts there.
inline size_t skip_inline_field(std::string_view t, size_t i) {
  if (i + 2 >= t.size() || t[i] != '[' || t[i + 2] != ':') return i;
  const size_t close = t.find(']', i);
  return close == std::string_view::npos ? t.size() : close + 1;
}

/// End of the annotation or decoration that starts at i (one past its closing character, or the
/// end of the text); i itself when none starts there.
inline size_t skip_annotation(std::string_view t, size_t i) {
  if (i >= t.size() || t[i] != '"') return i;
  const size_t close = t.find('"', i + 1);
  return close == std::string_view::npos ? t.size() : close + 1;
}
inline size_t skip_decoration(std::string_view t, size_t i) {
  if (i >= t.size()) return i;
  const char c = t[i];
  if (c == '+') {
    const size_t close = t.find('+', i + 1);
    return close == std::string_view::npos ? t.size() : close + 1;
  }
  if (c != '!') return i;
  // A "!" is a decoration only with a partner before white space, a bar character or "[".
  for (size_t j = i + 1; j < t.size(); j++) {
    const char d = t[j];
    if (d == '!') return j + 1;
    if (is_space(d) || isbar(d) || d == '[') return i;
  }
  return i;
}

/// The value of a %%staves or %%score directive (the line or comment that begins with it); false
/// for any other text.
bool staves_value(std::string_view line, std::string_view& value);

/// Moves past the blanks (spaces and tabs) that may stand between the notes of a chord.
inline size_t skip_blanks(std::string_view t, size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
  return i;
}

/// Moves past a run of length characters (digits and "/").
inline size_t skip_length(std::string_view t, size_t i) {
  while (i < t.size() && is_length_char(t[i])) i++;
  return i;
}

/// What the text of a chord holds, read from its "[" on.
struct ChordShape {
  /// False when the "[" opens no chord (no closing "]", no note, a variant ending).
  bool chord = false;
  /// Notes and rests only (blanks between them allowed), each with the same length: what overlays
  /// can rebuild.
  bool plain = false;
  int notes = 0;
  /// One past the closing "]".
  size_t end = 0;
};

/// Reads the chord whose "[" stands at i.
ChordShape read_chord(std::string_view t, size_t i);

/// Where the chord whose "[" stands at i ends (one past its "]"), as read_chord reads it, without
/// reading what its notes hold; 0 when the "[" opens no chord.
size_t chord_end(std::string_view t, size_t i);

/// A note of a simple chord, read before the chord is taken: its accidental as written (k_noaccid
/// for none) or, once resolved, as it sounds, letter and octave marks, and where its text before
/// the length and its length end.
struct ChordNote {
  int accid = k_noaccid;
  int num = 1;
  int den = 1;
  char nominal = ' ';
  int octave = 0;
  size_t letter_end = 0;
  size_t end = 0;
};

/// Notes of a chord read in one go; a chord with more is taken note by note.
constexpr size_t k_max_simple = 32;

/// Saturation of the numbers and counts read from the text, so that none overflows.
constexpr int k_big = 1000000;

/// Reads a whole number at i, saturating at k_big; false when no digit stands there.
inline bool read_int(std::string_view t, size_t& i, int& value) {
  if (i >= t.size() || !is_digit(t[i])) return false;
  value = read_digits(t, i, k_big);
  return true;
}

/// The accidental code of each character: "=", "^" and "_" have theirs, any other k_noaccid.
constexpr std::array<int8_t, 256> make_accidental_codes() {
  std::array<int8_t, 256> codes{};
  codes.fill(k_noaccid);
  codes['='] = k_natural;
  codes['^'] = k_sharp;
  codes['_'] = k_flat;
  return codes;
}
inline constexpr std::array<int8_t, 256> k_accidental_codes = make_accidental_codes();

/// Reads the accidental at i ("=", "^", "^^", "_", "__", with an optional fraction) into its code
/// and fraction, as a note of the scan carries it; where it ends, i itself when none stands there.
inline size_t read_accidental(std::string_view t, size_t i, int& accid, int& num, int& den) {
  if (i >= t.size()) return i;
  const char c = t[i];
  // The sign's code comes from a table, without a branch on which sign it is.
  const int code = k_accidental_codes[static_cast<unsigned char>(c)];
  if (code == k_noaccid) return i;
  accid = code;
  num = 1;
  den = 1;
  i++;
  // Nearly every sign is single, with no fraction: its letter follows, as one test finds.
  const char next = i < t.size() ? t[i] : '\0';
  const bool twice = next == c && c != '=';
  if (!twice && !is_length_char(next)) return i;
  if (twice) {
    accid = c == '^' ? k_dsharp : k_dflat;
    i++;
  }
  if (i >= t.size() || !is_length_char(t[i])) return i;
  if (t[i] == '/') {
    i++;
    if (!read_int(t, i, den)) den = 2;
  } else if (read_int(t, i, num)) {
    den = 2;
    if (i < t.size() && t[i] == '/') {
      i++;
      if (!read_int(t, i, den)) den = 2;
    }
  }
  return skip_length(t, i);
}

/// Reads the octave marks at i, "'" raising and then "," lowering (most notes have none); where
/// they end. The count saturates at k_big either way.
inline size_t read_octave(std::string_view t, size_t i, int& octave) {
  // Counted in a local: a count kept in memory would be stored and loaded again for each mark.
  int marks = 0;
  if (i < t.size()) {
    // No mark or one, as nearly every note has, is taken without a branch on which it is; a mark
    // after it sends the rest to the loops.
    const bool up = t[i] == '\'';
    const bool down = t[i] == ',';
    marks = static_cast<int>(up) - static_cast<int>(down);
    i += static_cast<size_t>(up || down);
    if (i < t.size() && has_class(t[i], k_octave_mark)) {
      if (up)
        for (; i < t.size() && t[i] == '\''; i++)
          if (marks < k_big) marks++;
      for (; i < t.size() && t[i] == ','; i++)
        if (marks > -k_big) marks--;
    }
  }
  octave = marks;
  return i;
}

/// True when the two texts are the same: lengths and the like, a few characters, compared in place
/// without a call.
inline bool same_short_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); k++)
    if (a[k] != b[k]) return false;
  return true;
}

/// Reads the chord whose "[" stands at i when it is simple, as nearly every chord is: up to
/// notes.size() notes, each a letter with an accidental or none, its octave marks and its length,
/// blanks allowed between them, closed by "]". The notes are read as the scan reads them one by one, each
/// passed to resolve as soon as it is read, and the shape is the one read_chord gives. False for any other
/// chord (or for a "[" that opens none), which may be found after some notes were resolved.
template <typename Resolve>
inline bool read_simple_chord(std::string_view t, size_t i, std::span<ChordNote> notes, int& count,
                              ChordShape& shape, Resolve&& resolve) {
  size_t j = i + 1;
  size_t n = 0;
  std::string_view first;
  bool same = true;
  while (true) {
    j = skip_blanks(t, j);
    if (j >= t.size() || t[j] == ']') break;
    if (n == notes.size()) return false;
    // The note is read into locals and stored once: the compiler keeps locals in registers, where
    // fields would be written back to memory before each character is read.
    int accid = k_noaccid;
    int num = 1;
    int den = 1;
    int octave = 0;
    j = read_accidental(t, j, accid, num, den);
    // A rest, an accidental that no letter follows or any other text: not simple.
    if (j >= t.size() || !is_note_letter(t[j])) return false;
    const char nominal = t[j];
    const size_t letter_end = read_octave(t, j + 1, octave);
    j = skip_length(t, letter_end);
    ChordNote& note = notes[n];
    note.accid = accid;
    note.num = num;
    note.den = den;
    note.nominal = nominal;
    note.octave = octave;
    note.letter_end = letter_end;
    note.end = j;
    const std::string_view length = t.substr(letter_end, j - letter_end);
    if (n == 0) first = length;
    same = same && same_short_text(length, first);
    resolve(note);
    n++;
  }
  if (j >= t.size() || n == 0) return false;
  shape.chord = true;
  shape.plain = same;
  shape.notes = static_cast<int>(n);
  shape.end = j + 1;
  count = static_cast<int>(n);
  return true;
}

/// The same, each note kept as written.
inline bool read_simple_chord(std::string_view t, size_t i, std::span<ChordNote> notes, int& count,
                              ChordShape& shape) {
  return read_simple_chord(t, i, notes, count, shape, [](ChordNote&) {});
}

}  // namespace tnv
