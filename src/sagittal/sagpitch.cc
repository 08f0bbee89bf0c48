#include "sagittal/sagpitch.h"

#include <cmath>
#include <string>

#include "common/chars.h"
#include "common/digits.h"
#include "common/lineio.h"
#include "sagittal/sagdata.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// Octave numbers are read up to this size; anything larger is no octave anyone writes.
constexpr long k_max_octave_number = 100000;

bool is_accent(char c) { return c == '\'' || c == '.'; }

// The octave marks at the end of the text: ` up and , down, blanked. Nothing when there are none.
std::optional<int> take_octave_marks(std::string& work) {
  int count = 0;
  bool seen = false;
  for (size_t j = work.size(); j-- > 0;) {
    const char c = work[j];
    if (is_space(c)) continue;
    if (c != '`' && c != ',') break;
    count += c == '`' ? 1 : -1;
    work[j] = ' ';
    seen = true;
  }
  if (!seen) return std::nullopt;
  return count;
}

// Whether the word that begins at q is the only word of the text.
bool stands_alone(const std::string& work, size_t q) {
  size_t end = q;
  while (end < work.size() && !is_space(work[end])) end++;
  for (size_t i = 0; i < work.size(); i++)
    if ((i < q || i >= end) && !is_space(work[i])) return false;
  return true;
}

// The octave number written after the nominal at nominal_at, which the text is cut before, or
// sagoctave[0] when there is none. Fails (nothing) when a number stands beside octave marks or
// when the part cut off holds another note (a chord such as C2E2G2 is no Sagittal pitch).
// A number that is the only word after the nominal is the accidental as a code (C 168), no octave.
std::optional<long> take_octave_number(const Settings& s, std::string& work, size_t nominal_at,
                                       bool marks_seen) {
  size_t q = nominal_at + 1;
  while (q < work.size() && !is_digit(work[q])) q++;
  if (q >= work.size()) return s.sagoctave[0];
  if (q > nominal_at + 1 && is_space(work[q - 1]) && stands_alone(work, q)) return s.sagoctave[0];
  if (marks_seen) return std::nullopt;
  size_t digits = 0;
  long number = read_digits(std::string_view(work).substr(q), digits, k_max_octave_number);
  // What the number consumes before its digits: a sign and separators when octave 0 is the
  // reference, otherwise one colon or blank.
  size_t cut = q;
  if (s.sagoctave[0] == 0) {
    int separators = 1;
    if (cut > 0 && work[cut - 1] == '-') {
      number = -number;
      cut--;
      separators = 2;
    }
    for (; separators > 0 && cut > 0; separators--) {
      const char c = work[cut - 1];
      if (c != ':' && c != '.' && !is_space(c)) break;
      cut--;
    }
  } else if (cut > 0 && (work[cut - 1] == ':' || is_space(work[cut - 1]))) {
    cut--;
  }
  for (size_t i = cut; i < work.size(); i++)
    if (is_note_letter(work[i])) return std::nullopt;
  work.resize(cut);
  return number;
}

// Accent marks before the accidental (after leading blanks), blanked; at most three.
Text<4> take_premarks(std::string& work) {
  std::string marks;
  size_t i = 0;
  while (i < work.size() && is_space(work[i])) i++;
  for (; i < work.size() && marks.size() < 3 && is_accent(work[i]); i++) {
    marks += work[i];
    work[i] = ' ';
  }
  return Text<4>(marks);
}

// Accent marks after the accidental: from the first ' (or the first .), at most three; the text
// is cut where they begin.
Text<4> take_postmarks(std::string& work) {
  size_t at = work.find('\'');
  if (at == std::string::npos) at = work.find('.');
  if (at == std::string::npos) return Text<4>();
  std::string marks;
  for (size_t i = at; i < work.size() && marks.size() < 3 && is_accent(work[i]); i++) marks += work[i];
  work.resize(at);
  return Text<4>(marks);
}

// The one blank-delimited word of the text, with its position; fails when there are two.
std::optional<std::pair<std::string, size_t>> single_word(const std::string& work) {
  size_t begin = 0;
  while (begin < work.size() && is_space(work[begin])) begin++;
  size_t end = begin;
  while (end < work.size() && !is_space(work[end])) end++;
  size_t after = end;
  while (after < work.size() && is_space(work[after])) after++;
  if (after < work.size()) return std::nullopt;
  return std::make_pair(work.substr(begin, end - begin), begin);
}

// The code of an accidental word: a decimal code 32 to 255 at its start, or a name; 0 for none.
int accidental_code(std::string_view word, int kinds) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  size_t digits = 0;
  const long number = read_digits(word.substr(i), digits, k_max_octave_number);
  if (digits > 0 && !negative && number >= k_sag_noaccid && number < k_sagcodes)
    return static_cast<int>(number);
  return sagasciiname2code(word, kinds);
}

}  // namespace

std::optional<SagPitch> setsagpitch(const Settings& s, std::string_view text, std::string_view nominals,
                                    int kinds) {
  text = text.substr(0, std::min(text.find('\0'), k_sagname_max));
  std::string work(text);
  SagPitch p;

  // A leading colon hides the accidental.
  size_t first = 0;
  while (first < work.size() && is_space(work[first])) first++;
  if (first < work.size() && work[first] == ':') {
    p.accid.visible = false;
    work[first] = ' ';
  }
  const std::optional<int> marks = take_octave_marks(work);

  // The nominal: the first of the nominals that occurs anywhere.
  size_t nominal_at = std::string::npos;
  for (char n : nominals) {
    nominal_at = work.find(n);
    if (nominal_at != std::string::npos) break;
  }
  if (nominal_at == std::string::npos) return std::nullopt;
  p.nominal = work[nominal_at];
  work[nominal_at] = ' ';

  const std::optional<long> number = take_octave_number(s, work, nominal_at, marks.has_value());
  if (!number) return std::nullopt;
  const long octave = (marks ? *marks : *number - s.sagoctave[0]) + s.sagoctave[1];
  p.octave = static_cast<int>(octave);

  p.accid.premarks = take_premarks(work);
  p.accid.postmarks = take_postmarks(work);
  const auto word = single_word(work);
  if (!word) return std::nullopt;
  const auto& [name, at] = *word;
  if (name.empty()) {
    p.accid.code = k_sag_noaccid;
    p.text = std::string(1, p.nominal);
    return p;
  }
  // A lower-case note letter glued to the nominal makes a chord ([Ce], [Gb]), not a flat or natural.
  if (name.size() == 1 && is_note_letter(name[0]) && at == nominal_at + 1) return std::nullopt;
  p.accid.code = accidental_code(name, kinds);
  if (p.accid.code == 0) return std::nullopt;
  p.accid.name = name;
  p.text = text;
  return p;
}

double primefactor(double num, double den, int p) {
  if (p < 2 || !std::isfinite(num) || !std::isfinite(den) || num <= 0 || den <= 0) return 0;
  int exponent = 0;
  for (double x = num / p; x == std::floor(x); x /= p) exponent++;
  for (double x = den / p; x == std::floor(x); x /= p) exponent--;
  return exponent;
}

namespace {

// The exponent of each prime in the ratio of each symbol, found once.
using PrimeExponents = std::array<std::array<double, primes.size()>, k_sagcodes>;

const PrimeExponents& prime_exponents() {
  static const PrimeExponents table = [] {
    PrimeExponents t{};
    const auto& symbols = sagittal();
    for (size_t code = 0; code < t.size(); code++)
      for (size_t i = 0; i < primes.size(); i++)
        t[code][i] = primefactor(symbols[code].num, symbols[code].den, primes[i]);
    return t;
  }();
  return table;
}

}  // namespace

double sagtemper(int code, const Temper& temper) {
  if (code < 0 || code >= k_sagcodes) return 0;
  const auto& exponents = prime_exponents()[static_cast<size_t>(code)];
  double cents = sagittal()[static_cast<size_t>(code)].cents;
  for (size_t i = 0; i < primes.size(); i++) cents += exponents[i] * temper[i];
  return cents;
}

double adjustnominals(double value, int units, char nominal, const Temper& temper) {
  // Places on the chain of fifths, counted from D.
  int place = 0;
  switch (nominal) {
    case 'F':
    case 'f':
      place = -3;
      break;
    case 'C':
    case 'c':
      place = -2;
      break;
    case 'G':
    case 'g':
      place = -1;
      break;
    case 'A':
    case 'a':
      place = 1;
      break;
    case 'E':
    case 'e':
      place = 2;
      break;
    case 'B':
    case 'b':
      place = 3;
      break;
    default:
      break;
  }
  // The excess of the tempered fifth over the equal-tempered one.
  const double fifth_excess = 1.955000865387433 + temper[1];
  return value + place * fifth_excess * units / 100.0;
}

}  // namespace tnv
