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
