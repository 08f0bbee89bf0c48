#pragma once

#include <string>

namespace tnv {

/// Accidental codes of abcpitch::accid: double flat, flat, natural, sharp, double sharp, none.
enum : int { k_dflat = 0, k_flat = 1, k_natural = 2, k_sharp = 3, k_dsharp = 4, k_noaccid = 5 };

/// One note as parsed from ABC text.
struct abcpitch {
  /// The letter as written: A-G or a-g for a note, x or z for a rest, blank when empty.
  char nominal = ' ';
  /// Accidental code (k_dflat .. k_noaccid).
  int accid = k_noaccid;
  /// Numerator and denominator of the accidental's fraction (1/1 for a whole accidental).
  int num = 1;
  int den = 1;
  /// Number of "'" marks after the letter minus the number of "," marks.
  int octave = 0;
  /// The note's length as written (digits and "/").
  std::string suffix;
  /// True when the accidental was not written but comes from the key signature or the bar.
  bool hidden = false;
};

/// Puts the record into its empty state.
inline void clearabcpitch(abcpitch& p) {
  p.nominal = ' ';
  p.accid = k_noaccid;
  p.num = 1;
  p.den = 1;
  p.octave = 0;
  p.suffix.clear();
  p.hidden = false;
}

/// Copies every field of src into dst.
inline void cpyabcpitch(abcpitch& dst, const abcpitch& src) { dst = src; }

}  // namespace tnv
