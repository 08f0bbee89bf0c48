#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/chars.h"

namespace tnv {

/// Reads one line, line end included, into s of capacity n; a longer line comes in pieces of n-1
/// characters. Returns s, or nullptr at the end of input.
char* fgetline(char* s, int n, FILE* in);

/// 1 when the low byte of ch is LF or CR.
int iseol(int ch);

/// 1 when every character of s is white space (also for an empty text).
int espacos(const char* s);

/// Reads one whole physical line, line end included, however long it is. False at the end of input.
bool read_line(FILE* in, std::string& line);

/// Reads the lines of a stream in large blocks. Each line comes whole, however long, without its
/// line end (LF, CR LF or CR): what read_line and then cut_at_eol give.
class LineReader {
 public:
  explicit LineReader(FILE* in) : m_in(in) {}

  /// The next line, valid until the next call; false at the end of input.
  bool next(std::string_view& line);

  /// The system's error (errno) of a read that failed, ending the input early; 0 when none did.
  int error() const { return m_error; }

 private:
  void fill();

  FILE* m_in;
  std::vector<char> m_buffer;
  // The unread text is m_buffer[m_begin, m_end).
  size_t m_begin = 0;
  size_t m_end = 0;
  bool m_at_end = false;
  int m_error = 0;
  // The first LF at or after the place scanned to, or m_end when there is none; k_unknown after a
  // read.
  static constexpr size_t k_unknown = SIZE_MAX;
  size_t m_lf = k_unknown;
};

/// Cuts s at its first CR and then at its first LF.
void cut_at_eol(std::string& s);

}  // namespace tnv
