#include "brevolt/scanhelp.h"

#include "common/lineio.h"

namespace tnv::bv {

size_t comment_start(std::string_view line) {
  size_t p = line.find('%');
  while (p != std::string_view::npos) {
    // A "%" after a backslash is escaped and stays in the line with its backslash.
    if (p == 0 || line[p - 1] != '\\') return p;
    if (p + 1 == line.size()) break;
    p = line.find('%', p + 1);
  }
  return line.size();
}

bool remove_comments(std::string& line, std::string& comment) {
  const size_t at = comment_start(line);
  comment.assign(line, at);
  // A line that ends in an escaped "%" answers true as well, with nothing moved.
  const bool found = at < line.size() || (!line.empty() && line.back() == '%');
  line.resize(at);
  return found;
}

bool remove_linecontin(std::string& line) {
  // Only the last character that is not white space can be a backslash with nothing but blanks
  // after it.
  size_t end = line.size();
  while (end > 0 && is_space(static_cast<unsigned char>(line[end - 1]))) end--;
  if (end == 0 || line[end - 1] != '\\') return false;
  line[end - 1] = 'y';
  return true;
}

void replacestr(std::string& text, std::string_view pattern, std::string_view replacement) {
  const size_t at = text.find(pattern);
  if (at == std::string::npos) return;
  text.replace(at, pattern.size(), replacement);
}

}  // namespace tnv::bv
