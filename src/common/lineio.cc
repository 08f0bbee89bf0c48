#include "common/lineio.h"

#include <algorithm>
#include <cerrno>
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
    if (!iseol(ch)) continue;
    // A CR may be followed by the LF of a CR LF pair.
    if (ch == '\r') {
      const int next = getc_unlocked(in);
      if (next == '\n')
        line.push_back('\n');
      else if (next != EOF)
        std::ungetc(next, in);
    }
    return true;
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
    const char* start = m_buffer.data() + m_begin;
    const size_t size = m_end - m_begin;
    size_t at = scanned;
    if (at < size) {
      // The first LF, and a CR before it. Where the LF stands is kept while it lies ahead, so that
      // lines ended by CR alone do not search the same text for an LF again and again.
      if (m_lf == k_unknown || m_lf < m_begin + at) {
        const void* lf = std::memchr(start + at, '\n', size - at);
        m_lf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - m_buffer.data()) : m_end;
      }
      const size_t lf_at = m_lf - m_begin;
      const void* cr = lf_at > at ? std::memchr(start + at, '\r', lf_at - at) : nullptr;
      at = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : lf_at;
    }
    // A CR at the end of the text read so far may be the first half of a CR LF pair.
    const bool pair_unknown = at + 1 == size && start[at] == '\r' && !m_at_end;
    if (at < size && !pair_unknown) {
      line = std::string_view(start, at);
      size_t after = at + 1;
      if (start[at] == '\r' && after < size && start[after] == '\n') after++;
      m_begin += after;
      return true;
    }
    if (m_at_end) {
      if (size == 0) return false;
      line = std::string_view(start, size);
      m_begin = m_end;
      return true;
    }
    scanned = at;
    fill();
  }
}

// Moves the unread text to the front, makes room for a block (the buffer grows only for a line
// longer than what it holds) and reads one; at the end of input m_at_end is set.
void LineReader::fill() {
  m_lf = k_unknown;
  const size_t size = m_end - m_begin;
  if (m_begin > 0) std::memmove(m_buffer.data(), m_buffer.data() + m_begin, size);
  m_begin = 0;
  m_end = size;
  if (m_buffer.size() - size < k_block) m_buffer.resize(std::max(2 * m_buffer.size(), size + k_block));
  const size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_in);
  if (std::ferror(m_in)) m_error = errno;
  m_end += got;
  // The end of input, or an error, is not asked for again: on a terminal another read would wait
  // for more typing after Ctrl-D.
  if (got == 0 || std::feof(m_in) || std::ferror(m_in)) m_at_end = true;
}

void cut_at_eol(std::string& s) {
  const size_t cr = s.find('\r');
  if (cr != std::string::npos) s.resize(cr);
  const size_t lf = s.find('\n');
  if (lf != std::string::npos) s.resize(lf);
}

}  // namespace tnv
