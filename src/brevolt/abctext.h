#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/chars.h"

namespace tnv::bv {

/// Character classes of ABC text as the scan of a tune body reads them.
inline bool is_note_or_rest(char c) { return is_note_letter(c) || c == 'x' || c == 'z'; }
inline bool is_length_char(char c) { return is_digit(c) || c == '/'; }

/// Classes of characters for the scans, looked up in one table: note letters and rests, and the
/// characters that may start a token of their own (a bar line, a "[" field or chord, an
/// annotation, a decoration, an accidental, a chord's end). Any other character is plain text.
enum CharClass : uint8_t { k_plain = 0, k_note_or_rest = 1, k_token_start = 2 };

constexpr std::array<uint8_t, 256> make_char_classes() {
  std::array<uint8_t, 256> classes{};
  for (const char c : std::string_view("ABCDEFGabcdefgxz"))
    classes[static_cast<unsigned char>(c)] = k_note_or_rest;
  for (const char c : std::string_view("[]|&:\"!+=^_"))
    classes[static_cast<unsigned char>(c)] = k_token_start;
  return classes;
}
inline constexpr std::array<uint8_t, 256> k_char_classes = make_char_classes();

inline uint8_t char_class(char c) { return k_char_classes[static_cast<unsigned char>(c)]; }

/// A field line: a capital letter or one of w, d, s, r, then a colon, at the start of the text.
bool is_field_line(std::string_view t);

/// The value of a field such as "K:G" or "[K:G" (the closing bracket already cut): what follows
/// the colon, without leading blanks.
std::string_view field_value(std::string_view field);

/// The name of a voice from the value of its V: field: the first word.
std::string_view voice_name(std::string_view value);

/// True when a bar token starts at i: "|", "&", ":" not followed by a digit, or "[" before a digit
/// or "|" (a repeat ending, a bar).
bool starts_bar(std::string_view t, size_t i);

/// End of the bar token that starts at i: a leading "&" or "[" and the run of ":", "]", "|" and
/// digits after it ("&" alone stands for itself).
size_t bar_token_end(std::string_view t, size_t i);

/// End of the inline field ("[K:G]") that starts at i, one past its "]" or the end of the text; i
/// itself when none starts there.
size_t skip_inline_field(std::string_view t, size_t i);

/// End of the annotation or decoration that starts at i (one past its closing character, or the
/// end of the text); i itself when none starts there.
size_t skip_annotation(std::string_view t, size_t i);
size_t skip_decoration(std::string_view t, size_t i);

/// The value of a %%staves or %%score directive (the line or comment that begins with it); false
/// for any other text.
bool staves_value(std::string_view line, std::string_view& value);

/// Moves past a run of length characters (digits and "/").
size_t skip_length(std::string_view t, size_t i);

}  // namespace tnv::bv
