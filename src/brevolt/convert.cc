#include "brevolt/convert.h"

#include <string>
#include <string_view>

#include "brevolt/scan.h"
#include "brevolt/scanhelp.h"
#include "common/lineio.h"
#include "common/outfile.h"

namespace tnv::bv {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The text after "F:" and any blanks, when the text begins with field letter F and a colon.
bool field_value(std::string_view text, char field, std::string_view& value) {
  if (text.size() < 2 || text[0] != field || text[1] != ':') return false;
  size_t i = 2;
  while (i < text.size() && is_blank(text[i])) i++;
  value = text.substr(i);
  return true;
}

// "X:" and a whole number starts a tune's header.
bool starts_tune(std::string_view text) {
  std::string_view value;
  return field_value(text, 'X', value) && !value.empty() && value[0] >= '0' && value[0] <= '9';
}

// "K:" and a word ends the header.
bool ends_header(std::string_view text) {
  std::string_view value;
  return field_value(text, 'K', value) && !value.empty() && !is_space(static_cast<unsigned char>(value[0]));
}

// A field line of a tune body: a capital letter or one of w, d, s, r, then a colon.
bool is_field_line(std::string_view t) {
  return t.size() > 1 && t[1] == ':' &&
         ((t[0] >= 'A' && t[0] <= 'Z') || t[0] == 'w' || t[0] == 'd' || t[0] == 's' || t[0] == 'r');
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The line loop's state: where in a tune the input is, and the scanner of tune bodies.
class Converter {
 public:
  Converter(const Settings& s, FILE* out) : m_s(s), m_scanner(s), m_out(out) {}
  void convert_line(std::string& line);
  void finish();

 private:
  bool text_block(const std::string& line);
  void settle_pending(std::string_view next);
  // A failed write (a full disk, a closed pipe) ends the run at once.
  void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), m_out);
    check_written(m_out);
  }

  const Settings& m_s;
  Scanner m_scanner;
  FILE* m_out;
  bool m_header = false;
  bool m_body = false;
  bool m_in_text = false;
  std::string m_text;
  std::string m_comment;
  std::string m_result;
  // A body line held back while its bar's chords wait for overlays: text and comment.
  bool m_pending = false;
  std::string m_pending_text;
  std::string m_pending_comment;
};

// Lines from %%begintext to %%endtext are prose and pass unchanged.
bool Converter::text_block(const std::string& line) {
  if (!m_in_text && !starts_with(line, "%%begintext")) return false;
  m_in_text = !starts_with(line, "%%endtext");
  m_result = line;
  m_result += '\n';
  write(m_result);
  return true;
}

// A held-back line gets its bar's overlays when the tune or the voice ends before a bar line
// does; then it is written.
void Converter::settle_pending(std::string_view next) {
  if (!m_pending) return;
  const bool tune_ends = next.empty() || espacos(std::string(next).c_str()) || starts_tune(next);
  if (tune_ends || starts_with(next, "V:")) m_scanner.flush(m_pending_text);
  m_pending_text += m_pending_comment;
  m_pending_text += '\n';
  write(m_pending_text);
  m_pending = false;
}

void Converter::convert_line(std::string& line) {
  cut_at_eol(line);
  settle_pending(line);
  if (text_block(line)) return;
  m_text = line;
  remove_comments(m_text, m_comment);
  // Only music lines of a tune body take a line-continuation backslash as "y".
  if (m_body && !is_field_line(m_text)) remove_linecontin(m_text);
  m_result.clear();
  if (m_body)
    m_scanner.scan(m_text, m_result);
  else
    m_result += m_text;
  if (starts_tune(m_text)) m_header = true;
  if (m_header && ends_header(m_text)) {
    m_header = false;
    m_body = true;
    m_scanner.start_body(m_text.substr(2));
  }
  // A blank line outside a header ends the tune.
  if (!m_header && espacos(line.c_str()) && line.find('\0') == std::string::npos) {
    m_body = false;
    m_scanner.reset();
  }
  if (m_body && m_s.split_chords && m_scanner.has_pending()) {
    m_pending = true;
    m_pending_text.swap(m_result);
    m_pending_comment = m_comment;
    return;
  }
  m_result += m_comment;
  m_result += '\n';
  write(m_result);
}

void Converter::finish() { settle_pending(std::string_view()); }

}  // namespace

void abc2macro(const Settings& s, FILE* in, FILE* out) {
  Converter converter(s, out);
  std::string line;
  while (read_line(in, line)) converter.convert_line(line);
  converter.finish();
}

}  // namespace tnv::bv
