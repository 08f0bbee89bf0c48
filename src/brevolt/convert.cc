#include "brevolt/convert.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "abc/abctext.h"
#include "abc/textout.h"
#include "brevolt/heldbody.h"
#include "brevolt/scan.h"
#include "brevolt/scanhelp.h"
#include "brevolt/survey.h"
#include "common/fatal.h"
#include "common/lineio.h"
#include "common/outfile.h"

namespace tnv::bv {

namespace {

// A tune body held for its survey in split_chords mode: at most this many bytes; the rest of a
// longer one is written as it comes, with every chord whole.
constexpr size_t k_max_held = size_t{4} << 20;

// Output is written in blocks of about this size.
constexpr size_t k_output_block = size_t{1} << 16;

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
// split_chords mode a tune body is held until it ends, surveyed, then written. Output gathers in
// one buffer that goes out in large blocks.
class Converter {
 public:
  Converter(const Settings& s, FILE* out) : m_s(s), m_scanner(s), m_out(out) {}
  void convert_line(std::string_view line);
  void finish() {
    release();
    flush();
  }

 private:
  bool hold(std::string_view line);
  void release(bool overfull = false);
  void convert(std::string_view line, size_t body_line);
  void note_header(std::string_view line);
  bool text_block(std::string_view line);
  void end_line();
  void flush();

  const Settings& m_s;
  Scanner m_scanner;
  FILE* m_out;
  bool m_header = false;
  bool m_body = false;
  bool m_in_text = false;
  // The line being converted: its text, and its comment.
  std::string m_text;
  std::string m_comment;
  TextOut m_output;
  // Header facts for the survey: those of the text before the tune and of the tune's own header.
  std::vector<std::string> m_file_staves;
  TuneHeader m_tune;
  TuneSurvey m_survey;
  // split_chords: the body lines held, and the body line that comes next.
  HeldBody m_held;
  bool m_holding = false;
  size_t m_body_line = 0;
};

void Converter::convert_line(std::string_view line) {
  if (m_holding && hold(line)) return;
  convert(line, m_body_line++);
}

// Holds a body line; false for the blank line that ends the body, which is released first. A
// K: line after an X: line in the body ends it too (and starts the next).
bool Converter::hold(std::string_view line) {
  if (!m_header && is_blank_line(line)) {
    release();
    return false;
  }
  // A line longer than a whole body may be is written as it comes, not copied.
  if (line.size() > k_max_held) {
    release(true);
    return false;
  }
  m_held.append(line);
  // The fields are read without their comments, as convert reads them.
  const std::string_view text = line.substr(0, comment_start(line));
  if (starts_tune(text)) m_header = true;
  const bool next_body = m_header && ends_header(text);
  if (next_body || m_held.bytes() > k_max_held) release();
  return true;
}

// Surveys the held body and converts its lines in order. A body over the limit (overfull, or more
// text than k_max_held) is surveyed in part.
void Converter::release(bool overfull) {
  if (!m_holding) return;
  m_holding = false;
  const BodyLines lines = m_held.lines();
  m_survey.survey(m_tune, lines, overfull || m_held.bytes() > k_max_held);
  for (size_t n = 0; n < lines.size(); n++) convert(lines[n], n);
  m_held.clear();
}

// Records what the survey needs from the lines outside tune bodies: the parts of a header and the
// staff layout in force (the latest %%staves or %%score, of the tune's header or before the tune).
void Converter::note_header(std::string_view line) {
  std::string_view staves;
  if (staves_value(line, staves)) (m_header ? m_tune.staves : m_file_staves).assign(1, std::string(staves));
  if (m_header && line.starts_with("P:")) m_tune.parts = true;
}

// Lines from %%begintext to %%endtext are prose and pass unchanged.
bool Converter::text_block(std::string_view line) {
  if (!m_in_text && !line.starts_with("%%begintext")) return false;
  m_in_text = !line.starts_with("%%endtext");
  m_output += line;
  end_line();
  return true;
}

void Converter::convert(std::string_view line, size_t body_line) {
  if (!m_body || m_header) note_header(line);
  if (text_block(line)) return;
  // The comment goes out after the text, as it stands.
  m_text.assign(line);
  remove_comments(m_text, m_comment);
  // Only music lines of a tune body take a line-continuation backslash as "y".
  if (m_body && !is_field_line(m_text)) remove_linecontin(m_text);
  if (m_body)
    m_scanner.scan(m_text, body_line, m_output);
  else
    m_output += m_text;
  if (starts_tune(m_text)) {
    m_header = true;
    m_tune = TuneHeader();
    m_tune.staves = m_file_staves;
  }
  if (m_header && ends_header(m_text)) {
    m_header = false;
    m_body = true;
    m_body_line = 0;
    m_scanner.start_body(std::string_view(m_text).substr(2), &m_survey);
    // The body that follows is held for its survey.
    m_holding = m_s.split_chords != 0;
  }
  // A blank line outside a header ends the tune.
  if (!m_header && is_blank_line(line)) {
    m_body = false;
    m_scanner.reset();
  }
  m_output += m_comment;
  end_line();
}

// Ends an output line; a full buffer is written.
void Converter::end_line() {
  m_output += '\n';
  if (m_output.size() >= k_output_block) flush();
}

// A failed write (a full disk, a closed pipe) ends the run at once.
void Converter::flush() {
  if (!m_output.empty()) std::fwrite(m_output.view().data(), 1, m_output.size(), m_out);
  check_written(m_out);
  m_output.clear();
}

}  // namespace

void abc2macro(const Settings& s, FILE* in, FILE* out) {
  Converter converter(s, out);
  LineReader reader(in);
  for (std::string_view line; reader.next(line);) converter.convert_line(line);
  // Input that cannot be read (a folder, a closed descriptor) is no empty input.
  if (reader.error()) fatal(-1, "\nERROR: Cannot read standard input: %s\n\n", std::strerror(reader.error()));
  converter.finish();
}

}  // namespace tnv::bv
