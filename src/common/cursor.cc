/*
 * Reads option values by moving a pointer through the text of the caller's string, which must
 * therefore outlive the Cursor unchanged. The number and word readers first skip white space, then
 * scan with a local pointer and store it in m_p only on success. After a failure the value is
 * untouched and another reader can try the same place.
 */
#include "common/cursor.h"

#include <cstdlib>
#include <cstring>

#include "common/chars.h"
#include "common/digits.h"
#include "common/lineio.h"

namespace tnv {

namespace {

// Integer option values beyond this magnitude are clamped, so that sums of settings never overflow.
constexpr long long k_int_limit = 100000000;

}  // namespace

void Cursor::skip_space() {
  while (*m_p && is_space(static_cast<unsigned char>(*m_p))) m_p++;
}

bool Cursor::rest_of_keyword(const char* key) {
  // Keywords are a few characters: compared in place, without a count of them first.
  const char* p = m_p;
  // The end of the text differs from any key character left, so the loop cannot run past it. A
  // match is a prefix match: "ab" also fits "abc".
  for (; *key != '\0'; key++, p++)
    if (*p != *key) return false;
  m_p = p;
  return true;
}

bool Cursor::integer(int& v) {
  skip_space();
  const char* p = m_p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!is_digit(*p)) return false;
  size_t digits = 0;
  long long value = read_digits(std::string_view(p), digits, k_int_limit);
  p += digits;
  if (value > k_int_limit) value = k_int_limit;
  v = static_cast<int>(negative ? -value : value);
  m_p = p;
  return true;
}

bool Cursor::real(double& v) {
  skip_space();
  const char* p = m_p;
  if (*p == '+' || *p == '-') p++;
  const char* digits = p;
  while (is_digit(*p)) p++;
  if (*p == '.') p++;
  while (is_digit(*p)) p++;
  // Refuses text without a digit, a lone point included; "5." and ".5" both pass.
  if (p == digits || (p == digits + 1 && *digits == '.')) return false;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') e++;
    // An exponent counts only with a digit in it: "2em" gives 2 and leaves "em".
    if (is_digit(*e)) {
      while (is_digit(*e)) e++;
      p = e;
    }
  }
  // Converts just the characters scanned, since strtod accepts more: from "0x10" it would read 16,
  // where the scan takes "0".
  v = std::strtod(std::string(m_p, p).c_str(), nullptr);
  m_p = p;
  return true;
}

bool Cursor::word(std::string& w) {
  skip_space();
  const char* p = m_p;
  while (*p && !is_space(static_cast<unsigned char>(*p))) p++;
  if (p == m_p) return false;
  w.assign(m_p, p);
  m_p = p;
  return true;
}

int clean_string(std::string& text) {
  trim(text);
  return 0;
}

bool Cursor::rest(std::string& text) {
  if (espacos(m_p)) return false;
  text = m_p;
  clean_string(text);
  m_p += std::strlen(m_p);
  return true;
}

}  // namespace tnv
