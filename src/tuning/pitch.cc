#include "tuning/pitch.h"

#include <cmath>

#include "common/abctoken.h"
#include "common/chars.h"
#include "common/digits.h"
#include "common/fatal.h"
#include "common/integers.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// A frequency note numbers cannot reach would need endless octave marks.
[[noreturn]] void out_of_range() {
  fatal(-1, "\nERROR: abc(): Too many octave indicators. Bad `range:'? (FATAL)\n\n");
}

// The accidental of k/denominator semitone after the reductions to whole and half semitones.
std::string accidental(const Settings& s, NumeratorTable& fractions, int k) {
  const long long abs_k = k < 0 ? -static_cast<long long>(k) : k;
  long long num = k;
  long long den = s.denominator;
  if (s.abcm2ps_reduction > 1) {
    if (abs_k == den) {
      den = 1, num = sign(k);
    } else if (2 * abs_k == den && (s.abcm2ps_den % 2 == 0 || s.abcm2ps_reduction > 2)) {
      den = 2, num = sign(k);
    } else if (k != 0) {
      storenumerator(fractions, k);
    }
  } else if (k != 0) {
    storenumerator(fractions, k);
  }
  if (num == 0) return "=";
  const char* mark = num > 0 ? "^" : "_";
  if (den == 1) return mark;
  // Written piece by piece: every degree of the definitions passes here.
  std::string text(mark);
  text += std::to_string(num < 0 ? -num : num);
  text += '/';
  text += std::to_string(den);
  return text;
}

// Reads a run of digits at text[i] (saturating); false when there is none.
bool read_count(std::string_view text, size_t& i, long long& value) {
  if (i >= text.size() || !is_digit(text[i])) return false;
  value = read_digits(text, i, 1000000000LL);
  return true;
}

// The accidental at the start of a note, as a factor on the frequency of its natural note.
double accidental_factor(std::string_view text, size_t& i) {
  if (text.empty() || (text[0] != '=' && text[0] != '^' && text[0] != '_')) return 1.0;
  const char kind = text[0];
  const bool doubled = kind != '=' && text.size() > 1 && text[1] == kind;
  i = doubled ? 2 : 1;
  long long a = 1, b = 1;
  size_t j = i;
  if (j < text.size() && text[j] == '/') {
    j++;
    if (!read_count(text, j, b)) b = 2;
  } else if (read_count(text, j, a)) {
    if (!(j < text.size() && text[j] == '/' && (j++, read_count(text, j, b)))) b = 2;
  }
  while (i < text.size() && (is_digit(text[i]) || text[i] == '/')) i++;
  if (kind == '=') return 1.0;
  const double cents = doubled ? 200.0 : static_cast<double>(a) * 100.0 / static_cast<double>(b);
  return kind == '^' ? cents2interv(cents) : 1.0 / cents2interv(cents);
}

}  // namespace

bool storenumerator(NumeratorTable& t, int v) {
  for (int i = 0; i < t.nnumerators; i++)
    if (t.numerators[static_cast<size_t>(i)] == v) return true;
  if (t.nnumerators >= static_cast<int>(t.numerators.size())) {
    report("\nERROR: (%d) NUMERATORS BUFFER OVERFULL IN storenumerator()\n\n", t.nnumerators);
    return false;
  }
  t.numerators[static_cast<size_t>(t.nnumerators++)] = v;
  return false;
}

double pitch2freq(const Settings& s, int d) {
  if (s.modulo == 0) fatal(-1, "\nERROR: pitch2freq() => modulo==0\n\n");
  if (s.modulo > MAX_SCALE_SIZE) fatal(-1, "\nERROR: pitch2freq() => modulo>%d\n\n", MAX_SCALE_SIZE);
  const int degree = mod(d, s.modulo);
  const long long period = (static_cast<long long>(d) - degree) / s.modulo;
  // Any number to the power 0 is 1: degrees of the first period, and degrees at 0 cents (degree 0
  // of most scales), skip the power.
  const double periods = period == 0 ? 1.0 : std::pow(cents2interv(s.sclmodulo), static_cast<double>(period));
  const double cents = s.scale[static_cast<size_t>(degree)];
  const double f = (cents == 0.0 ? 1.0 : cents2interv(cents)) * (s.basefreq * periods);
  return f;
}

std::string tonvelt(const Settings& s, NumeratorTable& fractions, int d) {
  const double f = pitch2freq(s, d);
  // For abcm2ps the note is spelled as if A were 440 Hz.
  return freq2abc(s, fractions, s.abcm2ps_den != 0 ? f / (s.a_freq / 440.0) : (s.a_freq / 440.0) * f);
}

std::string freq2abc(const Settings& s, NumeratorTable& fractions, double f) {
  const double m = freq2midi(f, 440.0);
  if (!std::isfinite(m)) out_of_range();
  const int n = nearestdiat(m);
  const int k = cents2frac((m - n) * 100.0, s.denominator);
  if ((k < 0 ? -static_cast<long long>(k) : k) > s.denominator)
    report("\nWARNING: freq2abc: fix nearestdiat() !!!\nnumerator=%d denominator=%d\n\n", k, s.denominator);
  std::string note = accidental(s, fractions, k) + abc(n, 3);
  if (note.size() > 63) note.resize(63);
  return note;
}

double abc2freq(std::string_view text) {
  static const int k_letter_midi[7] = {69, 71, 60, 62, 64, 65, 67};  // A B C D E F G
  size_t i = 0;
  const double factor = accidental_factor(text, i);
  long long octave = 0;
  int midi = -1;
  if (i < text.size()) {
    char letter = text[i];
    if (letter >= 'a' && letter <= 'g') letter = to_upper(letter), octave = 1;
    if (letter >= 'A' && letter <= 'G') midi = k_letter_midi[letter - 'A'];
    for (i++; i < text.size() && text[i] == '\''; i++) octave++;
    for (; i < text.size() && text[i] == ','; i++) octave--;
  }
  const double f =
      midi < 0 ? 0.0 : midi2freq(midi, 440.0) * factor * std::pow(2.0, static_cast<double>(octave));
  // A rest, an unknown letter or a fraction beyond any frequency is no note.
  if (midi < 0 || !std::isfinite(f) || !(f > 0)) {
    report("\nERROR: abc2freq() cannot convert '%.*s'\n\n", static_cast<int>(text.size()), text.data());
    return 1.0;
  }
  return f;
}

}  // namespace tnv
