#include "brevolt/keysig.h"

#include <cstdlib>
#include <string>

#include "common/chars.h"

namespace tnv::bv {

namespace {

// Codes as abcpitch::accid: natural 2, one step up or down per sharp or flat.
constexpr int k_natural_code = 2;

int letter_index(char c) { return to_lower(c) - 'a'; }

// Position of a tonic on the circle of fifths, C at 0.
int tonic_fifths(char c) {
  static const int fifths[] = {3, 5, 0, 2, 4, -1, 1};  // a b c d e f g
  return fifths[letter_index(c)];
}

// The mode's offset on the circle of fifths from its major key; false for a word that is no mode.
bool mode_fifths(std::string_view word, int& offset) {
  std::string w;
  for (char c : word.substr(0, 3)) w += to_lower(c);
  if (w == "m") {
    offset = -3;
    return true;
  }
  if (word.size() < 3) return false;
  static const std::pair<const char*, int> modes[] = {{"maj", 0},  {"ion", 0},  {"mix", -1},
                                                      {"dor", -2}, {"min", -3}, {"aeo", -3},
                                                      {"phr", -4}, {"loc", -5}, {"lyd", 1}};
  for (auto [name, o] : modes) {
    if (w == name) {
      offset = o;
      return true;
    }
  }
  return false;
}

// The key signature of n sharps (negative: flats); beyond seven the letters get double ones.
KeySig signature(int n) {
  KeySig key;
  static const char sharps[] = "fcgdaeb";
  static const char flats[] = "beadgcf";
  if (n > 14) n = 14;
  if (n < -14) n = -14;
  const char* order = n < 0 ? flats : sharps;
  const int count = n < 0 ? -n : n;
  for (int k = 0; k < count; k++) {
    Accidental& a = key.letters[static_cast<size_t>(letter_index(order[k % 7]))];
    a.accid += n < 0 ? -1 : 1;
  }
  return key;
}

// Reads accidentals such as ^f, _b, =c, ^1/2g from text into key; stops at anything else.
void read_explicit(std::string_view text, KeySig& key) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '^' && c != '_' && c != '=') return;
    Accidental a;
    const bool twice = c != '=' && i + 1 < text.size() && text[i + 1] == c;
    a.accid = c == '=' ? k_natural_code : (c == '^' ? 3 : 1) + (twice ? (c == '^' ? 1 : -1) : 0);
    i += twice ? 2 : 1;
    const size_t start = i;
    while (i < text.size() && (is_digit(text[i]) || text[i] == '/')) i++;
    if (i > start) {
      const std::string fraction(text.substr(start, i - start));
      const size_t slash = fraction.find('/');
      a.num = slash == 0 ? 1 : std::atoi(fraction.substr(0, std::min<size_t>(slash, 7)).c_str());
      const std::string den = slash == std::string::npos ? "" : fraction.substr(slash + 1, 7);
      a.den = den.empty() || !is_digit(den[0]) ? 2 : std::atoi(den.c_str());
    }
    if (i >= text.size() || !is_note_letter(text[i])) return;
    key.letters[static_cast<size_t>(letter_index(text[i]))] = a;
    i++;
  }
}

}  // namespace

bool parse_key(std::string_view value, KeySig& key) {
  size_t i = 0;
  std::string_view word = next_word(value, i);
  if (word.empty()) return false;
  KeySig base = key;
  bool tonic = false;
  bool mode_seen = false;
  int fifths = 0;
  std::string_view explicit_text;
  if (word.starts_with("none")) {
    base = KeySig();
  } else if (word == "HP" || word == "Hp") {
    // Highland pipes sound with F and C sharp, whether or not the signature is printed.
    base = signature(2);
  } else if (word[0] >= 'A' && word[0] <= 'G') {
    // Tonic, its sharp or flat, the mode and explicit accidentals may all stand in the first word.
    tonic = true;
    fifths = tonic_fifths(word[0]);
    size_t at = 1;
    if (at < word.size() && (word[at] == '#' || word[at] == 'b')) fifths += word[at++] == '#' ? 7 : -7;
    size_t end = at;
    while (end < word.size() && is_letter(word[end])) end++;
    int offset = 0;
    if (end > at && mode_fifths(word.substr(at, end - at), offset)) {
      mode_seen = true;
      fifths += offset;
    }
    explicit_text = word.substr(end);
  } else if (word[0] == '^' || word[0] == '_' || word[0] == '=') {
    explicit_text = word;
  } else {
    return false;
  }
  KeySig result = tonic ? signature(fifths) : base;
  read_explicit(explicit_text, result);
  // Later words: a mode written apart from its tonic, "exp", explicit accidentals; others (a clef,
  // a transposition) do not touch the key.
  for (word = next_word(value, i); !word.empty(); word = next_word(value, i)) {
    int offset = 0;
    if (word.starts_with("exp")) {
      result = KeySig();
    } else if (tonic && !mode_seen && is_letter(word[0]) && mode_fifths(word, offset)) {
      mode_seen = true;
      result = signature(fifths + offset);
      read_explicit(explicit_text, result);
    } else if (word[0] == '^' || word[0] == '_' || word[0] == '=') {
      read_explicit(word, result);
    }
  }
  key = result;
  return true;
}

}  // namespace tnv::bv
