#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "common/abcfield.h"

namespace tnv {

/// A tune whose fractional accidentals abcm2ps cannot typeset.
struct TuneOverLimit {
  std::string number;        // the value of its X: field
  std::string title;         // its first T: field, empty when it has none
  int distinct = 0;          // distinct fractions with both terms from 1 to 256, up to out_of_range
  std::string out_of_range;  // the first accidental with a term outside 1 to 256, as written, or empty
};

/// Follows the ABC text written for abcm2ps and finds the tunes it cannot typeset. abcm2ps keeps the
/// fractional accidentals of a tune in a table of 31 entries, one for each fraction n/d met in the
/// tune's body (the sharp, flat and natural forms share one), and identifies a fraction by
/// (n - 1) * 256 + (d - 1) in 16 bits: a term above 256 makes fractions collide and draws the wrong
/// glyph. 1/1 is the plain accidental and takes no entry.
class PsAccidentalLimit {
 public:
  /// Most fractions a tune may hold.
  static constexpr int k_max_fractions = 31;
  /// Largest numerator and denominator of a fraction.
  static constexpr int k_max_term = 256;

  /// Takes one line of text, without its line end.
  void line(std::string_view text);
  /// Takes text in pieces of any size, as written; LF, CR LF and CR end its lines.
  void text(std::string_view bytes);
  /// Ends the text and returns the first tunes over the limits (those the warning names), in the
  /// order of the text.
  const std::vector<TuneOverLimit>& finish();
  /// The number of tunes over the limits, named or not.
  size_t over_count() const { return m_over_count; }

 private:
  enum class Place { outside, header, body };

  void start_tune(std::string_view number);
  void close_tune();
  void scan_music(std::string_view text);
  size_t accidental(std::string_view text, size_t at);
  void add_fraction(std::string_view written, long n, long d);

  Place m_place = Place::outside;
  AbcLineReader m_lines;
  TuneOverLimit m_tune;
  std::bitset<k_max_term * k_max_term> m_seen;
  std::string m_partial;    // a line begun by text() and not yet ended
  bool m_after_cr = false;  // the last piece given to text() ended in CR
  std::vector<TuneOverLimit> m_over;
  size_t m_over_count = 0;
};

/// The warning that names the tunes over abcm2ps's limits and the cures; empty when there are none.
std::string ps_limit_warning(const std::vector<TuneOverLimit>& tunes);
/// The same, for count tunes of which the first are given.
std::string ps_limit_warning(const std::vector<TuneOverLimit>& tunes, size_t count);

}  // namespace tnv
