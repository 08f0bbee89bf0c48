#include "brevolt/convert.h"

#include <string>
#include <string_view>

#include "brevolt/scan.h"
#include "brevolt/scanhelp.h"
#include "common/lineio.h"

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

// The line loop's state: where in a tune the input is, and the scanner of tune bodies.
class Converter {
 public:
  Converter(const Settings& s, FILE* out) : m_scanner(s), m_out(out) {}
  void convert_line(std::string& line);

 private:
  Scanner m_scanner;
  FILE* m_out;
  bool m_header = false;
  bool m_body = false;
  std::string m_text;
  std::string m_comment;
  std::string m_result;
};

void Converter::convert_line(std::string& line) {
  cut_at_eol(line);
  m_text = line;
  remove_comments(m_text, m_comment);
  remove_linecontin(m_text);
  m_result.clear();
  if (m_body)
    m_scanner.scan(m_text, m_result);
  else
    m_result += m_text;
  if (starts_tune(m_text)) m_header = true;
  if (m_header && ends_header(m_text)) {
    m_header = false;
    m_body = true;
  }
  // A blank line outside a header ends the tune.
  if (!m_header && espacos(line.c_str()) && line.find('\0') == std::string::npos) {
    m_body = false;
    m_scanner.reset();
  }
  m_result += m_comment;
  m_result += '\n';
  std::fwrite(m_result.data(), 1, m_result.size(), m_out);
}

}  // namespace

void abc2macro(const Settings& s, FILE* in, FILE* out) {
  Converter converter(s, out);
  std::string line;
  while (read_line(in, line)) converter.convert_line(line);
}

}  // namespace tnv::bv
