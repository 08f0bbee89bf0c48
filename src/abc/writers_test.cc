/*
 * Checks the text that abc2abc, abc2sag and append_length add to a TextOut. Tables pair hand-built
 * notes or lengths with the exact text expected, and a sweep compares abc2abc with fixabc run on a
 * plainly spelled note.
 */
#include "abc/writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <tuple>

#include "abc/writers_for_tests.h"
#include "common/abctoken.h"

namespace tnv {
namespace {

using testing_support::abc_text;
using testing_support::sag_text;

abcpitch make(char nominal, int accid, int num, int den, int octave, const char* suffix = "") {
  abcpitch p;
  p.nominal = nominal;
  p.accid = accid;
  p.num = num;
  p.den = den;
  p.octave = octave;
  p.suffix = suffix;
  return p;
}

TEST(Abc2abc, ExplicitAccidentalsAndCanonicalOctaves) {
  // The letter's case counts as an octave: c with -2 lands one octave below C, hence "=C,". An
  // accidental code outside the known ones, such as 9, writes no sign, and a rest drops its
  // accidental, octave and suffix.
  const std::pair<abcpitch, const char*> cases[] = {
      {make('C', k_noaccid, 1, 1, 0), "=C"},        {make('C', k_noaccid, 1, 1, 1), "=c"},
      {make('c', k_noaccid, 1, 1, -2), "=C,"},      {make('c', k_sharp, 3, 2, 0), "^3/2c"},
      {make('c', k_sharp, 1, 2, 0), "^1/2c"},       {make('c', k_sharp, 3, 4, 0), "^3/4c"},
      {make('B', k_dflat, 1, 1, -1, "2"), "__B,2"}, {make('e', k_dsharp, 1, 1, 2, "/"), "^^e''/"},
      {make('G', k_natural, 1, 1, 0), "=G"},        {make('A', 9, 1, 1, 0), "A"},
      {make('z', k_sharp, 1, 1, 3, "2"), "z"},      {make('x', k_noaccid, 1, 1, 0), "x"},
      {make('X', k_noaccid, 1, 1, 0), ""},
  };
  for (const auto& [p, expected] : cases) {
    EXPECT_EQ(abc_text(p), expected) << expected;
    // Only a record that holds no note or rest is refused.
    TextOut out;
    EXPECT_EQ(abc2abc(p, out), *expected != '\0') << expected;
  }
}

// The note is written in canonical form directly: the same text as fixabc makes of the raw note
// (accidental, fraction, letter and every octave mark as counted).
TEST(Abc2abc, SameAsFixabcOfTheRawNote) {
  for (const char nominal : std::string("CGcg")) {
    for (int accid = k_dflat; accid <= k_noaccid; accid++) {
      for (const auto& [num, den] : {std::pair{1, 1}, {1, 2}, {-3, 2}, {12, 7}}) {
        for (int octave = -4; octave <= 4; octave++) {
          const abcpitch p = make(nominal, accid, num, den, octave, "3/2");
          // Indexed by the accidental code, so the order must follow the codes from k_dflat to
          // k_noaccid. The last entry is "=" because a note without an accidental is written as a
          // natural.
          static const char* const accidentals[] = {"__", "_", "=", "^", "^^", "="};
          std::string raw = accidentals[accid];
          if (num != 1 || den != 1) raw += std::to_string(num) + "/" + std::to_string(den);
          raw += nominal;
          raw.append(static_cast<size_t>(std::abs(octave)), octave > 0 ? '\'' : ',');
          fixabc(raw);
          // The suffix joins after fixabc, so only the note itself is normalised: "=c," becomes
          // "=C".
          EXPECT_EQ(abc_text(p), raw + "3/2") << nominal << accid << num << octave;
        }
      }
    }
  }
}

TEST(Abc2sag, NamesLetterAndOctaveNumber) {
  // C with octave 0 is number 5 and a small letter adds one, so c with octave 1 gives 5 + 1 + 1 =
  // 7. The unknown code 7 writes no accidental, and a note's suffix follows the bracket.
  const std::pair<abcpitch, const char*> cases[] = {
      {make('C', k_noaccid, 1, 1, 0), "[:eC5]"},
      {make('c', k_sharp, 1, 1, 1), "[#C7]"},
      {make('B', k_flat, 1, 1, -1), "[bB4]"},
      {make('G', k_natural, 1, 1, 0), "[eG5]"},
      {make('F', k_sharp, 1, 2, 0), "[^F5]"},
      {make('E', k_flat, 3, 2, 0), "[vbE5]"},
      {make('E', k_flat, 1, 2, 0), "[vE5]"},
      {make('F', k_sharp, 3, 2, 0), "[^#F5]"},
      {make('D', k_dsharp, 1, 1, 0), "[xD5]"},
      {make('A', k_dflat, 1, 1, 0), "[bbA5]"},
      {make('a', 7, 1, 1, 0), "[A6]"},
      {make('z', k_sharp, 1, 1, 0, "2"), "z"},
      {make('g', k_noaccid, 1, 1, 0, "3/2"), "[:eG6]3/2"},
  };
  for (const auto& [p, expected] : cases) EXPECT_EQ(sag_text(p), expected) << expected;
}

// A slash without a number halves: "3/" is 3/2, and times "/" it gives 3/4. A product of one is
// empty text, and a zero in the note's length leaves that length as written.
TEST(AppendLength, MultipliesANotesLengthByItsChords) {
  // A note's length, the chord's, and the product as written.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"2", "3", "6"},    {"", "3", "3"},     {"", "/", "/2"},     {"/", "3", "3/2"}, {"3/2", "2", "3"},
      {"//", "2", "/2"},  {"3/", "/", "3/4"}, {"/4", "4", ""},     {"2", "", "2"},    {"/8", "", "/8"},
      {"2/3", "3/2", ""}, {"4", "/6", "2/3"}, {"1/0", "2", "1/0"}, {"0", "/", "0"},
  };
  for (const auto& [length, factor, product] : cases) {
    TextOut out;
    append_length(length, factor, out);
    EXPECT_EQ(out.view(), product) << length << " times " << factor;
  }
  // Numbers saturate: the product of the longest stays a positive number over a positive one.
  TextOut out;
  append_length("99999999999/99999999999", "99999999999//////////////////////////////", out);
  // A minus sign in the text would mean that the arithmetic had overflowed.
  EXPECT_EQ(out.view().find_first_not_of("0123456789/"), std::string_view::npos) << out.view();
  EXPECT_NE(out.view().find('/'), std::string_view::npos) << out.view();
}

}  // namespace
}  // namespace tnv
