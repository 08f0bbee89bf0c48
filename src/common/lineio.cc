#include "common/lineio.h"

#include <cstring>

namespace tnv {

char* fgetline(char* s, int n, FILE* in) {
  int count = 0;
  int last = 0;
  s[0] = '\0';
  // Read up to n-1 characters, stopping at a line end or the end of input.
  while (count < n - 1) {
    const int ch = std::fgetc(in);
    last = ch;
    if (ch == EOF || iseol(ch)) break;
    s[count++] = static_cast<char>(ch);
  }
  // Keep the line end; a CR may be followed by the LF of a CR LF pair.
  if (last != EOF && iseol(last)) {
    s[count++] = static_cast<char>(last);
    if (last == '\r' && count < n - 1) {
      const int next = std::fgetc(in);
      if (next == '\n') {
        s[count++] = '\n';
        last = '\n';
      } else if (next != EOF) {
        std::ungetc(next, in);
      }
    }
  }
  s[count] = '\0';
  if (last == EOF && count == 0) return nullptr;
  return s;
}

int iseol(int ch) {
  const int low = ch & 0xff;
  return ch != EOF && (low == '\n' || low == '\r') ? 1 : 0;
}

int espacos(const char* s) {
  for (; *s; ++s)
    if (!is_space(static_cast<unsigned char>(*s))) return 0;
  return 1;
}

bool read_line(FILE* in, std::string& line) {
  line.clear();
  int ch;
  while ((ch = getc_unlocked(in)) != EOF) {
    line.push_back(static_cast<char>(ch));
    if (ch == '\n') return true;
    if (ch == '\r') {
      const int next = getc_unlocked(in);
      if (next == '\n')
        line.push_back('\n');
      else if (next != EOF)
        std::ungetc(next, in);
      return true;
    }
  }
  return !line.empty();
}

bool LineReader::fill() {
  m_block.resize(m_size);
  m_block.resize(std::fread(m_block.data(), 1, m_size, m_in));
  m_pos = 0;
  m_lf = k_unknown;
  return !m_block.empty();
}

bool LineReader::next(std::string& line) {
  line.clear();
  for (;;) {
    if (m_pos == m_block.size() && !fill()) return !line.empty();
    const char* begin = m_block.data() + m_pos;
    const char* end = m_block.data() + m_block.size();
    // The first LF, and a CR before it (rare: CR LF and CR line ends). Where the next LF stands is
    // kept, so that a block of lines ended by CR alone is searched for LF once.
    if (m_lf == k_unknown || m_lf < m_pos) {
      const void* lf = std::memchr(begin, '\n', static_cast<size_t>(end - begin));
      m_lf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - m_block.data()) : m_block.size();
    }
    const char* p = m_block.data() + m_lf;
    if (const void* cr = std::memchr(begin, '\r', static_cast<size_t>(p - begin)))
      p = static_cast<const char*>(cr);
    line.append(begin, p);
    m_pos = static_cast<size_t>(p - m_block.data());
    if (p == end) continue;
    // A line end: LF, CR, or CR LF, which may stand across two blocks.
    line.push_back(*p);
    m_pos++;
    if (*p == '\r' && (m_pos < m_block.size() || fill()) && m_block[m_pos] == '\n') {
      line.push_back('\n');
      m_pos++;
    }
    return true;
  }
}

void cut_at_eol(std::string& s) {
  const size_t cr = s.find('\r');
  if (cr != std::string::npos) s.resize(cr);
  const size_t lf = s.find('\n');
  if (lf != std::string::npos) s.resize(lf);
}

void cut_at_eol(char* s) {
  char* p = std::strchr(s, '\r');
  if (p) *p = '\0';
  p = std::strchr(s, '\n');
  if (p) *p = '\0';
}

}  // namespace tnv
