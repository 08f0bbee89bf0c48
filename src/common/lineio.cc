#include "common/lineio.h"

#include <algorithm>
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

namespace {

// Blocks of input, and the least room left for the next read.
constexpr size_t k_block = size_t{1} << 16;

}  // namespace

bool LineReader::next(std::string_view& line) {
  // Bytes of the unread text already known to hold no line end.
  size_t scanned = 0;
  for (;;) {
    const size_t at = line_end(m_begin + scanned);
    const char* text = m_buffer.data();
    // A CR at the end of the text read so far may be the first half of a CR LF pair.
    const bool pair_unknown = at + 1 == m_end && text[at] == '\r' && !m_at_end;
    if (at < m_end && !pair_unknown) {
      line = std::string_view(text + m_begin, at - m_begin);
      size_t after = at + 1;
      if (text[at] == '\r' && after < m_end && text[after] == '\n') after++;
      m_begin = after;
      return true;
    }
    if (m_at_end) {
      if (m_begin == m_end) return false;
      line = std::string_view(text + m_begin, m_end - m_begin);
      m_begin = m_end;
      return true;
    }
    scanned = at - m_begin;
    fill();
  }
}

// The first LF or CR in the buffer from position from on, or m_end when none is there. The next
// LF is searched once and kept, so that lines ended by a lone CR do not search the block again.
size_t LineReader::line_end(size_t from) {
  if (from >= m_end) return m_end;
  const char* text = m_buffer.data();
  if (!m_lf_known || m_lf < from) {
    const void* lf = std::memchr(text + from, '\n', m_end - from);
    m_lf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : m_end;
    m_lf_known = true;
  }
  const void* cr = std::memchr(text + from, '\r', m_lf - from);
  return cr ? static_cast<size_t>(static_cast<const char*>(cr) - text) : m_lf;
}

// Moves the unread text to the front, makes room for a block (the buffer grows only for a line
// longer than what it holds) and reads one; at the end of input m_at_end is set.
void LineReader::fill() {
  const size_t size = m_end - m_begin;
  if (m_begin > 0) std::memmove(m_buffer.data(), m_buffer.data() + m_begin, size);
  m_begin = 0;
  m_end = size;
  m_lf_known = false;
  if (m_buffer.size() - size < k_block) m_buffer.resize(std::max(2 * m_buffer.size(), size + k_block));
  const size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_in);
  m_end += got;
  if (got == 0) m_at_end = true;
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
