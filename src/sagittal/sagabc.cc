#include "sagittal/sagabc.h"

#include <cmath>

#include "common/chars.h"
#include "common/fatal.h"
#include "sagittal/sagdata.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// More letter moves than two octaves' worth can only come from an absurd tempering.
constexpr int k_max_moves = 14;

// The letter moved a step up; v loses the equal-tempered distance of the step.
void move_up(char& letter, double& v, int den, bool& octave_up) {
  switch (letter) {
    case 'B':
      letter = 'c';
      v -= den;
      return;
    case 'E':
      letter = 'F';
      v -= den;
      return;
    case 'e':
      letter = 'f';
      v -= den;
      return;
    case 'b':
      letter = 'c';
      v -= den;
      octave_up = true;
      return;
    case 'G':
      letter = 'A';
      break;
    case 'g':
      letter = 'a';
      break;
    default:
      letter = static_cast<char>(letter + 1);
      break;
  }
  v -= 2.0 * den;
}

// The letter moved a step down; v gains the equal-tempered distance of the step.
void move_down(char& letter, double& v, int den, bool& octave_down) {
  switch (letter) {
    case 'F':
      letter = 'E';
      v += den;
      return;
    case 'f':
      letter = 'e';
      v += den;
      return;
    case 'c':
      letter = 'B';
      v += den;
      return;
    case 'C':
      letter = 'B';
      v += den;
      octave_down = true;
      return;
    case 'A':
      letter = 'G';
      break;
    case 'a':
      letter = 'g';
      break;
    default:
      letter = static_cast<char>(letter - 1);
      break;
  }
  v += 2.0 * den;
}

}  // namespace

std::string sagcode2abc(int code, char nominal, int den, int adjust, const Temper& temper) {
  const char lower = to_lower(nominal);
  if (code < k_sag_noaccid || code >= k_sagcodes || lower < 'a' || lower > 'g' || den < 1) return {};

  // The alteration in steps of 1/den semitone, from the equal-tempered letter.
  const bool untempered = temper[0] == 0 && temper[1] == 0;
  double v = den * (untempered ? sagittal()[code].cents : sagtemper(code, temper)) / 100.0;
  if (adjust) v = adjustnominals(v, den, nominal, temper);
  if (round_away(v) == 0) return format("=%c", nominal);
  if (-den <= v && v < 0) return format("_%d/%d%c", round_away(-v), den, nominal);
  if (0 < v && v <= den) return format("^%d/%d%c", round_away(v), den, nominal);

  // Beyond a semitone: move the letter until the accidental stays within two semitones.
  char letter = nominal;
  bool octave_up = false, octave_down = false;
  double u = v;
  for (int moves = 0; adjust && moves < k_max_moves && round_away(v) > 2.0 * den; moves++) {
    if (v > 2 * u) {
      report("\nERROR (fixme): sagcode2abc() -- can't adjust pitchbend!!! (1)\n");
      break;
    }
    move_up(letter, v, den, octave_up);
  }
  u = v;
  for (int moves = 0; adjust && moves < k_max_moves && round_away(v) < -2.0 * den; moves++) {
    if (v < 2 * u) {
      report("\nERROR (fixme): sagcode2abc() -- can't adjust pitchbend!!! (2)\n");
      break;
    }
    move_down(letter, v, den, octave_down);
  }

  // The sign comes from the value reached, so the note always means that value.
  const int steps = round_away(std::fabs(v));
  std::string out =
      steps == 0 ? format("=%c", letter) : format("%c%d/%d%c", v > 0 ? '^' : '_', steps, den, letter);
  if (octave_up && !octave_down) out += '\'';
  if (octave_down && !octave_up) out += ',';
  return out;
}

}  // namespace tnv
