#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

/// Reads the lines of a file as read_line does, but in large blocks: for a file that nothing else
/// reads while the reader is in use.
class LineReader {
 public:
  /// Reads in from where it stands, block bytes at a time.
  explicit LineReader(FILE* in, size_t block = 65536) : m_in(in), m_size(block > 0 ? block : 1) {}
  /// The next whole line, line end included; false at the end of input.
  bool next(std::string& line);

 private:
  bool fill();
  FILE* m_in;
  size_t m_size;
  std::string m_block;
  size_t m_pos = 0;
  static constexpr size_t k_unknown = SIZE_MAX;
  size_t m_lf = k_unknown;  // the first LF at or after m_pos, or the block's size; stale below m_pos
};

/// Cuts s at its first CR and then at its first LF.
void cut_at_eol(std::string& s);
void cut_at_eol(char* s);

}  // namespace tnv
