#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "abc/abcpitch.h"
#include "abc/textout.h"
#include "common/chars.h"

namespace tnv {

/// True when the note's accidental has a name in a Sagittal macro reference (whole accidentals,
/// and half or one and a half steps up or down). Asked of every note: inline.
inline bool has_sagittal_name(const abcpitch& p) {
  if (p.num == 1 && p.den == 1) return p.accid >= k_dflat && p.accid <= k_noaccid;
  return (p.accid == k_flat || p.accid == k_sharp) && p.den == 2 && (p.num == 1 || p.num == 3);
}

/// A note written in at most seven characters, kept in eight bytes that are copied whole.
struct NoteCode {
  char text[7];
  uint8_t size;
};

/// The notes of whole accidentals (or none) from C,,, to c''', where nearly all music lies, as
/// abc2abc and abc2sag write them: by accidental, letter and octave (counted from C..B, 0, and
/// c..b, 1). The Sagittal references are named as written in the first half, hidden in the second.
constexpr int k_code_low_octave = -3;
constexpr int k_code_octaves = 8;
constexpr size_t k_note_codes = 6 * 7 * k_code_octaves;
extern const std::array<NoteCode, k_note_codes> k_abc_codes;
extern const std::array<NoteCode, 2 * k_note_codes> k_sag_codes;

/// Where the note stands in the tables; -1 for any other note, a rest or an empty record. The
/// octave and the letter are worked out without a branch.
inline int code_index(char nominal, int octave_marks, int accid, int num, int den) {
  const int small = small_bit(nominal);
  const int octave = octave_marks + small - k_code_low_octave;
  const int letter = small_letter(nominal) - 'a';
  const bool whole = ((num ^ 1) | (den ^ 1)) == 0;
  if (!whole || static_cast<unsigned>(letter) > 6 || static_cast<unsigned>(accid) > k_noaccid ||
      static_cast<unsigned>(octave) >= k_code_octaves)
    return -1;
  return (accid * 7 + letter) * k_code_octaves + octave;
}
inline int code_index(const abcpitch& p) { return code_index(p.nominal, p.octave, p.accid, p.num, p.den); }

/// Writes the code at the end of the output: all eight bytes go, its size counts.
inline void put_code(const NoteCode& code, TextOut& out) {
  std::memcpy(out.room(sizeof code), &code, sizeof code);
  out.commit(code.size);
}

/// Appends the note length text `length` multiplied by `factor`, the length a chord has of its own
/// after its "]" ("2" and "3" give "6", "/" and "3" give "3/2"); length as it stands when factor is
/// empty, and nothing for the product 1.
void append_length_product(std::string_view length, std::string_view factor, TextOut& out);
inline void append_length(std::string_view length, std::string_view factor, TextOut& out) {
  if (factor.empty())
    out.append(length);
  else
    append_length_product(length, factor, out);
}

/// What abc2abc and abc2sag append for a note outside the tables or one with a suffix; false, with
/// nothing written, when the nominal is neither a note letter nor x or z.
bool append_abc_text(const abcpitch& p, TextOut& out);
bool append_sag_text(const abcpitch& p, TextOut& out);

/// Appends the note to out as ABC with an explicit accidental, fixed to canonical octave marks;
/// false, with nothing written, when the nominal is neither a note letter nor x or z. Inline: a note
/// of the tables is a copy of eight bytes.
inline bool abc2abc(const abcpitch& p, TextOut& out) {
  const int index = code_index(p);
  if (index < 0 || !p.suffix.empty()) return append_abc_text(p, out);
  put_code(k_abc_codes[static_cast<size_t>(index)], out);
  return true;
}

/// Appends the note to out as a Sagittal macro reference such as [#F5]; rests stay x or z. An
/// accidental that is not written (from the key or the bar) is named hidden, with a leading ":"
/// ([:#F5]).
inline void abc2sag(const abcpitch& p, TextOut& out) {
  const int index = code_index(p);
  if (index >= 0 && p.suffix.empty())
    put_code(k_sag_codes[(p.hidden ? k_note_codes : 0) + static_cast<size_t>(index)], out);
  else
    append_sag_text(p, out);
}

}  // namespace tnv
