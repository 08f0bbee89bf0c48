/*
 * Pins the exact text that sagcode2abc returns for pure and tempered tunings, for letter moves,
 * for refused input and for extreme temperings. An all-zero Temper takes the sizes straight from
 * the symbol table, so the expected numbers depend on both that table and the nominal adjustment.
 */
#include "sagittal/sagabc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tnv {
namespace {

struct Conversion {
  int code;
  char nominal;
  int den;
  const char* abc;
};

TEST(SagCode2Abc, PureTuningExamples) {
  const Temper zero{};
  // Code 248 on E is 227.37 cents plus about 3.91 for the nominal, 231.28 in all; past 200 the
  // letter moves to F, which takes off 100 and leaves ^131/100F. Code 196 on F stays, since 108 is
  // within two semitones.
  const Conversion cases[] = {
      {144, 'D', 100, "=D"},
      {32, 'D', 100, "=D"},
      {32, 'C', 100, "_4/100C"},
      {154, 'D', 100, "^22/100D"},
      {154, 'C', 100, "^18/100C"},
      {154, 'B', 100, "^27/100B"},
      {134, 'D', 100, "_22/100D"},
      {196, 'F', 100, "^108/100F"},
      {168, 'D', 8, "^4/8D"},
      // The letter moves by the equal-tempered step between the two letters.
      {248, 'E', 100, "^131/100F"},
      {248, 'b', 100, "^133/100c'"},
      {40, 'C', 100, "_131/100B,"},
      {248, 'D', 100, "^27/100E"},
      {40, 'c', 100, "_131/100B"},
      {40, 'F', 100, "_133/100E"},
      {40, 'a', 100, "_25/100g"},
      {248, 'g', 100, "^25/100a"},
      {248, 'B', 100, "^133/100c"},
      {248, 'D', 8, "^2/8E"},
      {20, 'D', 100, ""},
      {256, 'D', 100, ""},
      {168, 'H', 100, ""},
      {168, 'D', 0, ""},
  };
  for (const Conversion& c : cases)
    EXPECT_EQ(sagcode2abc(c.code, c.nominal, c.den, 1, zero), c.abc) << c.code << c.nominal << c.den;
  // In eighths of a semitone a nominal's offset of about 6 cents is under half a step, so it
  // rounds to a natural.
  for (char n : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'a', 'b', 'c', 'd', 'e', 'f', 'g'})
    EXPECT_EQ(sagcode2abc(144, n, 8, 1, zero), std::string("=") + n);
}

TEST(SagCode2Abc, WithoutAdjustTheLetterStays) {
  const Temper zero{};
  EXPECT_EQ(sagcode2abc(248, 'E', 100, 0, zero), "^227/100E");
  EXPECT_EQ(sagcode2abc(154, 'C', 100, 0, zero), "^22/100C");
  EXPECT_EQ(sagcode2abc(40, 'C', 100, 0, zero), "_227/100C");
}

TEST(SagCode2Abc, MeantoneFifth) {
  Temper meantone{};
  meantone[1] = -5.377;
  // 2187/2048 = 3^7/2^11 shrinks by seven tempered fifths.
  EXPECT_EQ(sagcode2abc(196, 'D', 100, 1, meantone), "^76/100D");
  // Tempering reaches the letter too: F lies three fifths below D, so it gains 3 * 5.377 - 5.87,
  // about 10 cents, on the 76 of D.
  EXPECT_EQ(sagcode2abc(196, 'F', 100, 1, meantone), "^86/100F");
  EXPECT_EQ(sagcode2abc(32, 'E', 100, 1, meantone), "_7/100E");
  EXPECT_EQ(sagcode2abc(248, 'E', 100, 1, meantone), "^145/100E");
}

TEST(SagCode2Abc, AbsurdTemperingEndsWithAFiniteNote) {
  Temper wild{};
  wild[1] = 1e12;
  const std::string out = sagcode2abc(248, 'C', 100, 1, wild);
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.find("nan"), std::string::npos);
  // NaN fails every comparison, so no letter moves and the result is a natural.
  wild[1] = NAN;
  EXPECT_EQ(sagcode2abc(248, 'C', 100, 1, wild), "=C");
}

}  // namespace
}  // namespace tnv
