#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tnv::bv {

/// The lines of a tune body that lie one after another in one text: line n runs from where line n-1
/// ends (the start of the text for the first) to ends[n].
struct BodyLines {
  std::string_view text;
  std::span<const uint32_t> ends;
  size_t size() const { return ends.size(); }
  std::string_view operator[](size_t n) const {
    const size_t from = n == 0 ? 0 : ends[n - 1];
    return text.substr(from, ends[n] - from);
  }
};

/// A tune body held whole before it is written: its lines in one text and, for each, where it ends
/// (four bytes a line), so that a body of many short lines takes little more memory than its text.
/// Holds at most 4 GiB of text.
class HeldBody {
 public:
  /// Adds a line after the others.
  void append(std::string_view line) {
    m_text.append(line);
    m_ends.push_back(static_cast<uint32_t>(m_text.size()));
  }
  BodyLines lines() const { return {m_text, m_ends}; }
  /// The bytes of text held.
  size_t bytes() const { return m_text.size(); }
  /// Forgets the lines; the memory stays for the next body.
  void clear() {
    m_text.clear();
    m_ends.clear();
  }

 private:
  std::string m_text;
  std::vector<uint32_t> m_ends;
};

}  // namespace tnv::bv
