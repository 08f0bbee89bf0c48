#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tnv {

// Character classes of option, ABC and Sagittal text. They look at the byte alone, in the C locale's
// terms, and are false for every byte from 128 up, whatever the sign of char.

/// The white-space characters TAB, LF, VT, FF, CR and SPACE.
inline bool is_space(int ch) { return ch == ' ' || (ch >= 9 && ch <= 13); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_letter(char c) { return is_upper(c) || (c >= 'a' && c <= 'z'); }
/// The note letters of ABC, A to G in either case.
inline bool is_note_letter(char c) { return (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G'); }
/// True when text holds nothing but white space, or nothing (a NUL byte is no white space).
inline bool is_blank_line(std::string_view text) {
  for (const char c : text)
    if (!is_space(c)) return false;
  return true;
}
/// Removes trailing, then leading white space.
inline void trim(std::string& text) {
  while (!text.empty() && is_space(text.back())) text.pop_back();
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) i++;
  text.erase(0, i);
}
/// The next word of text at or after i (a run of characters other than white space), empty when
/// there is none; i moves past it.
inline std::string_view next_word(std::string_view text, size_t& i) {
  while (i < text.size() && is_space(text[i])) i++;
  const size_t start = i;
  while (i < text.size() && !is_space(text[i])) i++;
  return text.substr(start, i - start);
}
/// The first place of what in text at or after from, or npos: text.find(what, from), which is
/// quicker for the usual delimiters of one character when they are looked for as characters.
inline size_t find_text(std::string_view text, std::string_view what, size_t from) {
  return what.size() == 1 ? text.find(what[0], from) : text.find(what, from);
}
/// FNV-1a over the bytes of text: the hash of the unknown references kept.
inline uint32_t fnv1a(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}
/// The hash of the names of the macro table and of the Sagittal notes, which are looked up millions
/// of times: name_hash_start, then name_hash_step for each byte (a rotation, short), then
/// name_hash_end (one multiplication mixes it all). A scan of a name can take it on its way.
constexpr uint32_t k_name_hash_start = 2166136261u;
inline uint32_t name_hash_step(uint32_t hash, unsigned char byte) {
  return ((hash << 5) | (hash >> 27)) ^ byte;
}
inline uint32_t name_hash_end(uint32_t hash) {
  hash *= 0x9E3779B1u;
  return hash ^ (hash >> 16);
}
inline uint32_t name_hash(std::string_view name) {
  uint32_t hash = k_name_hash_start;
  for (const char c : name) hash = name_hash_step(hash, static_cast<unsigned char>(c));
  return name_hash_end(hash);
}
/// Of a letter: the small letter, and 1 for a small letter, 0 for a capital. The small letters
/// differ from the capitals in one bit, which these take without a branch.
inline char small_letter(char letter) { return static_cast<char>(letter | 0x20); }
inline int small_bit(char letter) { return (letter & 0x20) >> 5; }
/// The small letter of a capital; any other character as it is.
inline char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
/// The capital of a small letter; any other character as it is.
inline char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace tnv
