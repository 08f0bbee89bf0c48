#include "brevolt/convert.h"

#include <string>
#include <string_view>
#include <vector>

#include "brevolt/abctext.h"
#include "brevolt/scan.h"
#include "brevolt/scanhelp.h"
#include "brevolt/survey.h"
#include "common/lineio.h"
#include "common/outfile.h"

namespace tnv::bv {

namespace {

// A tune body held for its survey in split_chords mode: at most this many bytes; the rest of a
// longer one is written as it comes, with every chord whole.
constexpr size_t k_max_held = size_t{4} << 20;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text after "F:" and any blanks, when the text begins with field letter F and a colon.
bool field_value(std::string_view text, char field, std::string_view& value) {
  if (text.size() < 2 || text[0] != field || text[1] != ':') return false;
  size_t i = 2;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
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

// The line loop's state: where in a tune the input is, and the scanner of tune bodies. In
// split_chords mode a tune body is held until it ends, surveyed, then written.
class Converter {
 public:
  Converter(const Settings& s, FILE* out) : m_s(s), m_scanner(s), m_out(out) {}
  void convert_line(std::string& line);
  void finish() { release(); }

 private:
  bool hold(const std::string& line);
  void release();
  void convert(const std::string& line, size_t body_line);
  void note_header(const std::string& line);
  bool text_block(const std::string& line);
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
  // Header facts for the survey: those of the text before the tune and of the tune's own header.
  std::vector<std::string> m_file_staves;
  TuneHeader m_tune;
  TuneSurvey m_survey;
  // split_chords: the body lines held, their size, and the body line that comes next.
  std::vector<std::string> m_held;
  size_t m_held_bytes = 0;
  bool m_holding = false;
  size_t m_body_line = 0;
};

void Converter::convert_line(std::string& line) {
  cut_at_eol(line);
  if (m_holding && hold(line)) return;
  convert(line, m_body_line++);
}

// Holds a body line; false for the blank line that ends the body, which is released first. A
// K: line after an X: line in the body ends it too (and starts the next).
bool Converter::hold(const std::string& line) {
  if (!m_header && is_blank_line(line)) {
    release();
    return false;
  }
  m_held.push_back(line);
  m_held_bytes += line.size();
  // The fields are read without their comments, as convert reads them.
  m_text = line;
  remove_comments(m_text, m_comment);
  if (starts_tune(m_text)) m_header = true;
  const bool next_body = m_header && ends_header(m_text);
  if (next_body || m_held_bytes > k_max_held) release();
  return true;
}

// Surveys the held body and converts its lines in order.
void Converter::release() {
  if (!m_holding) return;
  m_holding = false;
  m_survey.survey(m_tune, m_held, m_held_bytes > k_max_held);
  for (size_t n = 0; n < m_held.size(); n++) convert(m_held[n], n);
  m_held.clear();
  m_held_bytes = 0;
}

// Records what the survey needs from the lines outside tune bodies: the parts of a header and the
// staff layout in force (the latest %%staves or %%score, of the tune's header or before the tune).
void Converter::note_header(const std::string& line) {
  std::string_view staves;
  if (staves_value(line, staves)) (m_header ? m_tune.staves : m_file_staves).assign(1, std::string(staves));
  if (m_header && starts_with(line, "P:")) m_tune.parts = true;
}

// Lines from %%begintext to %%endtext are prose and pass unchanged.
bool Converter::text_block(const std::string& line) {
  if (!m_in_text && !starts_with(line, "%%begintext")) return false;
  m_in_text = !starts_with(line, "%%endtext");
  m_result = line;
  m_result += '\n';
  write(m_result);
  return true;
}

void Converter::convert(const std::string& line, size_t body_line) {
  if (!m_body || m_header) note_header(line);
  if (text_block(line)) return;
  m_text = line;
  remove_comments(m_text, m_comment);
  // Only music lines of a tune body take a line-continuation backslash as "y".
  if (m_body && !is_field_line(m_text)) remove_linecontin(m_text);
  m_result.clear();
  if (m_body)
    m_scanner.scan(m_text, body_line, m_result);
  else
    m_result += m_text;
  if (starts_tune(m_text)) {
    m_header = true;
    m_tune = TuneHeader();
    m_tune.staves = m_file_staves;
  }
  if (m_header && ends_header(m_text)) {
    m_header = false;
    m_body = true;
    m_body_line = 0;
    m_scanner.start_body(m_text.substr(2), &m_survey);
    // The body that follows is held for its survey.
    m_holding = m_s.split_chords != 0;
  }
  // A blank line outside a header ends the tune.
  if (!m_header && is_blank_line(line)) {
    m_body = false;
    m_scanner.reset();
  }
  m_result += m_comment;
  m_result += '\n';
  write(m_result);
}

}  // namespace

void abc2macro(const Settings& s, FILE* in, FILE* out) {
  Converter converter(s, out);
  std::string line;
  while (read_line(in, line)) converter.convert_line(line);
  converter.finish();
}

}  // namespace tnv::bv
