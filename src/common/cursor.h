#pragma once

#include <string>

namespace tnv {

/// Removes trailing, then leading white space of an option value in place; returns 0.
int clean_string(std::string& text);

/// Reads the values of one option line from left to right: keyword, numbers, words, rest of line.
class Cursor {
 public:
  explicit Cursor(const std::string& line) : m_p(line.c_str()) {}
  /// True, and moves past it, when the text at the cursor begins with the keyword.
  bool keyword(const char* key) {
    // Most keywords tried differ from the text in their first character.
    return (key[0] == '\0' || *m_p == key[0]) && rest_of_keyword(key);
  }
  /// An integer (sign and digits) after optional white space; very large values are clamped.
  bool integer(int& v);
  /// A real in decimal notation (sign, digits, point, exponent) after optional white space.
  bool real(double& v);
  /// A run of non-blank characters after optional white space.
  bool word(std::string& w);
  /// Everything left, trimmed at both ends; false when it holds no word.
  bool rest(std::string& text);
  /// Everything left, as it stands.
  std::string remaining() const { return m_p; }

 private:
  bool rest_of_keyword(const char* key);
  void skip_space();
  const char* m_p;
};

}  // namespace tnv
