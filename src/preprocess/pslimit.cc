#include "preprocess/pslimit.h"

#include <array>

#include "common/abcfield.h"
#include "common/chars.h"
#include "common/digits.h"
#include "common/fatal.h"
#include "common/lineio.h"

namespace tnv {

namespace {

// Tunes named one by one in the warning; the rest are counted.
constexpr size_t k_named_tunes = 10;

// The numbers of an accidental are kept from growing past what any test needs.
constexpr long k_max_number = 1000000;

// The value of a field line, without the surrounding white space.
std::string_view trimmed_field_value(std::string_view text) {
  text = field_value(text);
  while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The characters that begin something the music scan must look at.
constexpr std::array<bool, 256> k_marks = [] {
  std::array<bool, 256> marks{};
  for (unsigned char c : std::string_view("%^_=\"![")) marks[c] = true;
  return marks;
}();

}  // namespace

void PsAccidentalLimit::line(std::string_view text) {
  switch (m_lines.read(text)) {
    case AbcLine::block:
      return;
    case AbcLine::tune_start:
      close_tune();
      start_tune(trimmed_field_value(text));
      return;
    case AbcLine::blank:
      close_tune();
      return;
    case AbcLine::field:
      if (m_place == Place::outside) return;
      if (text[0] == 'T' && m_tune.title.empty()) m_tune.title = trimmed_field_value(text);
      // The body begins after the first K: field; notes in the header are not read.
      if (text[0] == 'K') m_place = Place::body;
      return;
    case AbcLine::other:
      // A tune that holds a fraction abcm2ps cannot tell apart is known to fail: the rest of it is
      // not read. Comment lines hold no notes.
      if (m_place == Place::body && text[0] != '%' && m_tune.out_of_range.empty()) scan_music(text);
      return;
  }
}

void PsAccidentalLimit::text(std::string_view bytes) {
  size_t at = 0;
  // The LF of a CR LF split between two pieces.
  if (m_after_cr && !bytes.empty() && bytes[0] == '\n') at = 1;
  m_after_cr = false;
  while (at < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      m_partial.append(bytes.substr(at));
      return;
    }
    m_partial.append(bytes.substr(at, end - at));
    line(m_partial);
    m_partial.clear();
    at = end + 1;
    if (bytes[end] == '\r') {
      if (at == bytes.size()) m_after_cr = true;
      if (at < bytes.size() && bytes[at] == '\n') at++;
    }
  }
}

const std::vector<TuneOverLimit>& PsAccidentalLimit::finish() {
  if (!m_partial.empty()) {
    line(m_partial);
    m_partial.clear();
  }
  close_tune();
  return m_over;
}

void PsAccidentalLimit::start_tune(std::string_view number) {
  m_tune = TuneOverLimit{};
  m_tune.number = number;
  m_place = Place::header;
}

void PsAccidentalLimit::close_tune() {
  if (m_place == Place::outside) return;
  // The warning names the first tunes over the limits and counts the others, which are not kept.
  if (m_tune.distinct > k_max_fractions || !m_tune.out_of_range.empty()) {
    if (m_over.size() < k_named_tunes) m_over.push_back(m_tune);
    m_over_count++;
  }
  if (m_tune.distinct > 0) m_seen.reset();
  m_place = Place::outside;
}

// The accidentals of a music line; strings, decorations, inline fields and comments are passed over.
void PsAccidentalLimit::scan_music(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Most characters are notes, lengths, bars and blanks: they are passed over in a tight loop.
    while (i < text.size() && !k_marks[static_cast<unsigned char>(text[i])]) i++;
    if (i == text.size()) return;
    const char c = text[i];
    if (c == '%') return;
    if (c == '^' || c == '_' || c == '=') {
      i = accidental(text, i);
      if (!m_tune.out_of_range.empty()) return;
    } else if (c == '"' || c == '!') {
      // An unclosed decoration mark is an old line break; an unclosed string runs to the end.
      const size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos && c == '"') return;
      i = close == std::string_view::npos ? i + 1 : close + 1;
    } else if (c == '[' && is_field(text.substr(i + 1))) {
      const size_t close = text.find(']', i);
      if (close == std::string_view::npos) return;
      i = close + 1;
    } else {
      i++;
    }
  }
}

// One accidental at text[at], read as abcm2ps reads it: ^ ^^ _ __ or =, an optional numerator, and
// an optional slash with an optional denominator (2 when the slash stands alone). Returns the index
// after it.
size_t PsAccidentalLimit::accidental(std::string_view text, size_t at) {
  const size_t start = at;
  const char sign = text[at++];
  if (sign != '=' && at < text.size() && text[at] == sign) at++;
  const bool has_numerator = at < text.size() && is_digit(text[at]);
  const long n = has_numerator ? read_digits(text, at, k_max_number) : 1;
  long d = 1;
  if (at < text.size() && text[at] == '/') {
    at++;
    d = at < text.size() && is_digit(text[at]) ? read_digits(text, at, k_max_number) : 2;
  } else if (!has_numerator) {
    return at;
  }
  if (n != 1 || d != 1) add_fraction(text.substr(start, at - start), n, d);
  return at;
}

void PsAccidentalLimit::add_fraction(std::string_view written, long n, long d) {
  if (n < 1 || n > k_max_term || d < 1 || d > k_max_term) {
    m_tune.out_of_range = written;
    return;
  }
  const size_t code = static_cast<size_t>((n - 1) * k_max_term + (d - 1));
  if (m_seen[code]) return;
  m_seen[code] = true;
  m_tune.distinct++;
}

std::string ps_limit_warning(const std::vector<TuneOverLimit>& tunes) {
  return ps_limit_warning(tunes, tunes.size());
}

std::string ps_limit_warning(const std::vector<TuneOverLimit>& tunes, size_t count) {
  if (tunes.empty()) return "";
  std::string w = "\nWARNING: abcm2ps cannot typeset the microtonal accidentals of ";
  w += count == 1 ? "this tune:\n" : "these tunes:\n";
  for (size_t i = 0; i < tunes.size() && i < k_named_tunes; i++) {
    const TuneOverLimit& t = tunes[i];
    w += "           X:" + t.number;
    if (!t.title.empty()) w += " T:" + t.title;
    if (!t.out_of_range.empty())
      w += ": a numerator or denominator above 256 (" + t.out_of_range + ")";
    else
      w += format(": %d distinct fractions", t.distinct);
    w += "\n";
  }
  if (count > k_named_tunes) w += format("           and %zu more tunes\n", count - k_named_tunes);
  w += "         In one tune abcm2ps draws at most 31 distinct fractions n/d (^n/d,\n"
       "         _n/d and =n/d count once), with n and d from 1 to 256. Cures: in a\n"
       "         FOR_PS block of the tuning, `abcm2ps: 4' (eighth tones); or a\n"
       "         Sagittal tuning tunings/edoN.txt (installed in share/tonvelt/tunings) with -e.\n\n";
  return w;
}

}  // namespace tnv
