#pragma once

#include <array>
#include <cstring>
#include <string_view>

namespace tnv {

/// A NUL-terminated text field of N bytes: it holds at most N-1 characters and cuts longer values.
template <size_t N>
class Text {
 public:
  Text() { m_buf[0] = '\0'; }
  Text(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose, like a char array
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  /// Stores s, cut to N-1 characters.
  void assign(std::string_view s) {
    const size_t n = s.size() < N - 1 ? s.size() : N - 1;
    std::memmove(m_buf.data(), s.data(), n);
    m_buf[n] = '\0';
  }
  const char* c_str() const { return m_buf.data(); }
  char* data() { return m_buf.data(); }
  std::string_view view() const { return std::string_view(m_buf.data()); }
  operator std::string_view() const { return view(); }  // NOLINT
  size_t size() const { return std::strlen(m_buf.data()); }
  bool empty() const { return m_buf[0] == '\0'; }
  char& operator[](size_t i) { return m_buf[i]; }
  char operator[](size_t i) const { return m_buf[i]; }
  static constexpr size_t capacity = N;
  bool operator==(std::string_view s) const { return view() == s; }

 private:
  std::array<char, N> m_buf;
};

}  // namespace tnv
