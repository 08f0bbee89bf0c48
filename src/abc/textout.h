#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tnv {

/// Text being written: a buffer that grows as needed, with appends that cost little for the few
/// characters of a note, a length or a bar line (the scans make millions of them).
class TextOut {
 public:
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  std::string_view view() const { return std::string_view(m_text.get(), m_size); }
  void clear() { m_size = 0; }

  void push_back(char c) {
    if (m_size == m_capacity) grow(1);
    m_text[m_size++] = c;
  }
  void append(std::string_view text) {
    if (text.size() > m_capacity - m_size) grow(text.size());
    if (!text.empty()) std::memcpy(m_text.get() + m_size, text.data(), text.size());
    m_size += text.size();
  }
  void append(size_t count, char c) {
    if (count > m_capacity - m_size) grow(count);
    std::memset(m_text.get() + m_size, c, count);
    m_size += count;
  }
  /// Room for n more characters at the end, where a writer puts them before it commits them.
  char* room(size_t n) {
    if (n > m_capacity - m_size) grow(n);
    return m_text.get() + m_size;
  }
  /// Counts the first n characters put in the room.
  void commit(size_t n) { m_size += n; }
  TextOut& operator+=(char c) {
    push_back(c);
    return *this;
  }
  TextOut& operator+=(std::string_view text) {
    append(text);
    return *this;
  }

 private:
  // Makes room for at least n more characters. Rarely needed, it stays out of line, so that the
  // appends stay small enough to be inlined.
  void grow(size_t n);

  std::unique_ptr<char[]> m_text;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

}  // namespace tnv
