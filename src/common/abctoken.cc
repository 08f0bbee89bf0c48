#include "common/abctoken.h"

#include <climits>

#include "common/chars.h"
#include "common/digits.h"
#include "common/fatal.h"

namespace tnv {

namespace {

// A note written by abc() holds accidental, letter and at most 61 octave marks in 64 bytes.
constexpr long long k_max_octave_marks = 61;

// fixabc() appends octave marks only while the text is shorter than this.
constexpr size_t k_fixabc_limit = 16382;

// Reads an optionally signed whole number at the start of text; "-" alone is 0. The magnitude is
// capped well above anything the mark limit lets through.
long long read_octave_number(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    i++;
  }
  const long long value = read_digits(text, i, 1000000LL);
  return negative ? -value : value;
}

// Cuts a trailing octave number off the note and returns it (0 when there is none).
long long cut_octave_number(std::string& text) {
  bool letter_seen = false;
  for (size_t i = 0; i < text.size(); i++) {
    if (letter_seen && (is_digit(text[i]) || text[i] == '-')) {
      const long long number = read_octave_number(std::string_view(text).substr(i));
      text.resize(i);
      return number;
    }
    if (is_note_letter(text[i])) letter_seen = true;
  }
  return 0;
}

// Moves the octave of a letter into its case: the first matching letter changes case and the last
// character of the text (one of the trailing marks) goes.
void fold_marks_into_case(std::string& text, char first, char last, char mark, bool lower) {
  for (char letter = first; letter <= last; letter++) {
    const size_t at = text.find(letter);
    if (at == std::string::npos || text.find(mark) == std::string::npos) continue;
    text[at] = lower ? to_lower(letter) : to_upper(letter);
    text.pop_back();
  }
}

}  // namespace

std::string abc(int n, int mode) {
  static const char* const accidentals = "=^=^==^=^=^=";
  static const char* const letters = "CCDDEFFGGAAB";
  const int pc = ((n % 12) + 12) % 12;
  const long long octave = (static_cast<long long>(n) - pc - 60) / 12;
  const long long marks = octave < 0 ? -octave : (octave > 0 ? octave - 1 : 0);
  if (marks > k_max_octave_marks)
    fatal(-1, "\nERROR: abc(): Too many octave indicators. Bad `range:'? (FATAL)\n\n");
  std::string note;
  note += accidentals[pc];
  note += octave > 0 ? to_lower(letters[pc]) : letters[pc];
  note.append(static_cast<size_t>(marks), octave < 0 ? ',' : '\'');
  if (mode == 3) note.erase(0, 1);
  return note;
}

void fixabc(std::string& text) {
  std::erase(text, ' ');
  const long long number = cut_octave_number(text);
  const char mark = number > 0 ? '\'' : ',';
  for (long long i = 0; i < (number < 0 ? -number : number) && text.size() < k_fixabc_limit; i++)
    text += mark;
  remove_bad_updown(text, "'", ",");
  fold_marks_into_case(text, 'A', 'G', '\'', true);
  fold_marks_into_case(text, 'a', 'g', ',', false);
}

void remove_bad_updown(std::string& text, std::string_view up, std::string_view down) {
  // An empty mark cannot be cancelled: it would match everywhere.
  if (up.empty() || down.empty()) return;
  for (int pass = 0; pass < 5; pass++) {
    const size_t u = text.find(up);
    const size_t d = text.find(down);
    if (u == std::string::npos || d == std::string::npos) return;
    // The earlier mark goes where it stands; its partner is taken off the end of the text, where
    // the marks of the other kind gather.
    const size_t p = u < d ? u : d;
    const size_t here = u < d ? up.size() : down.size();
    const size_t there = u < d ? down.size() : up.size();
    if (text.size() < here + there) return;
    text.erase(p, here);
    text.resize(text.size() - there);
  }
}

void remove_accid(std::string& text) {
  for (const char* letters : {"abcdefg", "ABCDEFG"}) {
    for (const char* l = letters; *l; l++) {
      const size_t at = text.find(*l);
      if (at == std::string::npos) continue;
      text.erase(0, at);
      return;
    }
  }
}

}  // namespace tnv
