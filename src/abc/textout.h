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

/// Copies t[from, to) to out. The short pieces between notes go character by character into the
/// room at the end of the output, which costs less than a call.
inline void copy_text(std::string_view t, size_t from, size_t to, TextOut& out) {
  const size_t n = to - from;
  if (n > 8) {
    out.append(t.substr(from, n));
    return;
  }
  // Where the text has eight characters from here, all eight go at once (a single move) and only
  // the n of the piece are counted.
  char* room = out.room(8);
  if (t.size() - from >= 8)
    std::memcpy(room, t.data() + from, 8);
  else
    for (size_t k = 0; k < n; k++) room[k] = t[from + k];
  out.commit(n);
}

}  // namespace tnv
