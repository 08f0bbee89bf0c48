/*
 * Checks how Sagittal pitch text is parsed and how the tempering of the primes is derived and
 * applied. The pitch tests send text through the fixture's parse() and compare the fields of the
 * result, or expect an empty optional for a refusal. The temper tests fill Settings, let
 * set_temper or prepare_sagittal write a Temper, and compare its entries in cents with pure
 * intervals. Steps within such a test share one Temper, so their order matters.
 */
#include "sagittal/sagpitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "sagittal/sagdata.h"
#include "sagittal/sagtemper.h"
#include "tuning/interval.h"

namespace tnv {
namespace {

// octave is the parsed value, not the written number: under the default settings a written 5 gives
// 0, so B4 expects -1.
struct Parse {
  const char* text;
  char nominal;
  int octave;
  int code;
  const char* name;
};

// GoogleTest builds a new fixture for each test, so a sagoctave set in one test does not reach the
// next.
class SagPitchTest : public ::testing::Test {
 protected:
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
  std::optional<SagPitch> parse(std::string_view text) {
    return setsagpitch(*s, text, k_sag_nominals, k_sag_allnames);
  }
};

TEST_F(SagPitchTest, AcceptsEveryOrder) {
  const Parse cases[] = {
      {"/|\\C5", 'C', 0, 168, "/|\\"},
      {"/|\\ C5", 'C', 0, 168, "/|\\"},
      {"C /|\\", 'C', 0, 168, "/|\\"},
      {"/|\\ C", 'C', 0, 168, "/|\\"},
      {"/|\\C", 'C', 0, 168, "/|\\"},
      {"/|\\C6", 'C', 1, 168, "/|\\"},
      {"C5/|\\", 'C', 0, 32, ""},
      {"C5 /|\\", 'C', 0, 32, ""},
      {"C``", 'C', 2, 32, ""},
      {"C,", 'C', -1, 32, ""},
      {"C 168", 'C', 0, 168, "168"},
      {"C x", 'C', 0, 248, "x"},
      {"C b", 'C', 0, 35, "b"},
      {"bB4", 'B', -1, 35, "b"},
      {"38 C", 'C', 0, 38, "38"},
      {"\\!D4", 'D', -1, 134, "\\!"},
      {"C-1", 'C', -4, 37, "-"},
      {"b C", 'C', 0, 35, "b"},
      {"# C", 'C', 0, 196, "#"},
      {"|//|C", 'C', 0, 144, "|//|"},
      {"G ~|/b", 'G', 0, 73, "~|/b"},
      {"  /|\\  E  3 ", 'E', -2, 168, "/|\\"},
      {"\\!/C ,,", 'C', -2, 120, "\\!/"},
  };
  for (const Parse& c : cases) {
    const auto p = parse(c.text);
    // A refusal has to end the test here, since reading through an empty optional is undefined.
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->nominal, c.nominal) << c.text;
    EXPECT_EQ(p->octave, c.octave) << c.text;
    EXPECT_EQ(p->accid.code, c.code) << c.text;
    EXPECT_EQ(p->accid.name.view(), c.name) << c.text;
    EXPECT_TRUE(p->accid.visible) << c.text;
  }
}

// The blank matters: "Gb" is refused though "C b" parses, and the 5 of "C 5" counts as a code, not
// as an octave.
TEST_F(SagPitchTest, RefusesWhatIsNoSagittalPitch) {
  // Two words, no nominal, a number beside marks, a code below 32, unknown names, and chords.
  for (const char* text : {"C /| \\!", "H", "H/|\\", "C5`", "C 31", "C /|\\ /|\\", "CEG", "C2E2G2", "Cc",
                           "Ae", "Gb", "Ce", "", "K:C", "C foo", "C5 b", "C 5", "/|\\c"})
    EXPECT_FALSE(parse(text)) << text;
}

TEST_F(SagPitchTest, TextIsTheInputOrTheNominalAlone) {
  EXPECT_EQ(parse("/|\\C5")->text.view(), "/|\\C5");
  EXPECT_EQ(parse("C5/|\\")->text.view(), "C");
  EXPECT_EQ(parse(" C ")->text.view(), "C");
}

TEST_F(SagPitchTest, ColonHidesAndAccentsAreKept) {
  auto p = parse(":/|\\C");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->accid.visible);
  EXPECT_EQ(p->accid.code, 168);

  p = parse("'/|\\C");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->accid.premarks.view(), "'");
  EXPECT_EQ(p->accid.code, 168);

  p = parse("/|\\'.C");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->accid.postmarks.view(), "'.");
  EXPECT_EQ(p->accid.name.view(), "/|\\");

  p = parse("D '/|\\");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->accid.premarks.view(), "'");

  // Four marks follow the name but only three are kept: the last "." is dropped without refusing
  // the text.
  p = parse("..'/|\\'''.C");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->accid.premarks.view(), "..'");
  EXPECT_EQ(p->accid.postmarks.view(), "'''");
}

TEST_F(SagPitchTest, OctaveSettings) {
  // Here the minus of "C-1" belongs to the octave, while the default settings read it as an
  // accidental.
  s->sagoctave = {0, 0};
  const std::pair<const char*, int> zero[] = {
      {"C-1", -1}, {"C0", 0}, {"C.-1", -1}, {"C:2", 2}, {"/|\\C -2", -2}};
  for (auto [text, octave] : zero) {
    const auto p = parse(text);
    ASSERT_TRUE(p) << text;
    EXPECT_EQ(p->octave, octave) << text;
  }
  EXPECT_EQ(parse("/|\\C -2")->accid.code, 168);
  // The first entry is the written number and the second the octave it stands for: C4 gives 4 - 4
  // + 1 = 1. A bare C starts from the second entry too.
  s->sagoctave = {4, 1};
  EXPECT_EQ(parse("C4")->octave, 1);
  EXPECT_EQ(parse("C`")->octave, 2);
  EXPECT_EQ(parse("C")->octave, 1);
}

TEST(SagittalPrimes, ExponentsOfTheRatio) {
  EXPECT_EQ(primefactor(81, 80, 2), -4);
  EXPECT_EQ(primefactor(81, 80, 3), 4);
  EXPECT_EQ(primefactor(81, 80, 5), -1);
  EXPECT_EQ(primefactor(81, 80, 7), 0);
  // 6656 is 2^9 * 13 and 6480 is 2^4 * 3^4 * 5, so the exponent of 2 is 9 - 4 = 5.
  EXPECT_EQ(primefactor(6656, 6480, 2), 5);
  EXPECT_EQ(primefactor(6656, 6480, 13), 1);
  // This is 3^20 * 7 over 2^32 * 5; both exceed 32 bits but are exact in a double.
  EXPECT_EQ(primefactor(24407490807.0, 21474836480.0, 3), 20);
  EXPECT_EQ(primefactor(INFINITY, 1, 2), 0);
}

TEST(SagittalTemper, MeantoneFifthAndPureSizes) {
  Temper zero{};
  for (int code : {40, 92, 134, 144, 154, 196, 248}) EXPECT_EQ(sagtemper(code, zero), sagittal()[code].cents);
  Temper meantone{};
  meantone[1] = -5.377;
  EXPECT_NEAR(sagtemper(196, meantone), 113.685 - 7 * 5.377, 1e-3);
  EXPECT_NEAR(sagtemper(196, meantone), 76.05, 5e-3);
  Temper t{};
  t[0] = 1;
  t[1] = 2;
  t[2] = 3;
  // The weights are the exponents of 81/80 for 2, 3 and 5, so the shift is -4 + 8 - 3 = 1 cent.
  EXPECT_NEAR(sagtemper(154, t), sagittal()[154].cents - 4 * 1 + 4 * 2 - 3, 1e-9);
}

// A place counts fifths from D, each adding the 1.955 cents by which a pure fifth exceeds 700. H
// is no nominal and adds nothing.
TEST(SagittalTemper, NominalsMoveAlongTheChainOfFifths) {
  Temper zero{};
  const std::pair<char, double> places[] = {{'F', -3}, {'c', -2}, {'G', -1}, {'D', 0},
                                            {'a', 1},  {'E', 2},  {'b', 3},  {'H', 0}};
  for (auto [nominal, place] : places)
    EXPECT_NEAR(adjustnominals(10, 100, nominal, zero), 10 + place * 1.955000865387433, 1e-12) << nominal;
  Temper meantone{};
  meantone[1] = -5.377;
  // The second argument is the number of units in 100 cents: 3 * -3.422 * 8 / 100 is about -0.821.
  EXPECT_NEAR(adjustnominals(0, 8, 'B', meantone), 3 * (1.955000865387433 - 5.377) * 8 / 100, 1e-12);
}

TEST(SagittalTemper, EqualAndLinearTemperaments) {
  auto s = std::make_unique<Settings>();
  auto r = std::make_unique<RunState>();
  s->modulo = 12;
  s->equalt = 1;
  equaltempc(12, 1200.0, s->scale.data());
  set_temper(*s, r->sagittal.temper);
  EXPECT_NEAR(r->sagittal.temper[0], 0, 1e-9);
  EXPECT_NEAR(r->sagittal.temper[1], 700 - interv2cents(1.5), 1e-9);
  EXPECT_NEAR(r->sagittal.temper[2], 400 - interv2cents(5.0 / 4), 1e-9);
  EXPECT_NEAR(r->sagittal.temper[3], 1000 - interv2cents(7.0 / 4), 1e-9);

  // equalt is tested before lineart, so it must be cleared for the linear tuning to count.
  s->equalt = 0;
  s->lineart = 1;
  s->sclmodulo = 1200;
  s->generator = 696.578;
  set_temper(*s, r->sagittal.temper);
  EXPECT_NEAR(r->sagittal.temper[1], -5.377, 1e-3);
  // The equal tuning left about 13.7 here; the linear one resets the entries it does not set.
  EXPECT_EQ(r->sagittal.temper[2], 0);
  // A temperament given by its fourth has the fifth that completes it.
  s->generator = 1200 - 696.578;
  set_temper(*s, r->sagittal.temper);
  EXPECT_NEAR(r->sagittal.temper[1], -5.377, 1e-3);
  s->generator = interv2cents(4.0 / 3);
  set_temper(*s, r->sagittal.temper);
  EXPECT_NEAR(r->sagittal.temper[1], 0, 1e-9);
  s->sclmodulo = 1210;
  s->generator = 705;
  set_temper(*s, r->sagittal.temper);
  EXPECT_NEAR(r->sagittal.temper[0], 10, 1e-9);
  EXPECT_NEAR(r->sagittal.temper[1], 705 + 1210 - interv2cents(3), 1e-9);
}

TEST(SagittalTemper, ApproximationTuningLeavesTheScaleAlone) {
  auto s = std::make_unique<Settings>();
  auto r = std::make_unique<RunState>();
  s->modulo = 31;
  s->equalt = 1;
  equaltempc(31, 1200.0, s->scale.data());
  const auto scale = s->scale;
  s->sagittal2scale = 1;
  s->sag_equalt = 1;
  s->sag_modulo = 72;
  prepare_sagittal(*s, r->sagittal.temper);
  // 701.955 cents is nearest to 42 steps of 1200 / 72, which make 700.
  EXPECT_NEAR(r->sagittal.temper[1], 700 - interv2cents(1.5), 1e-9);
  EXPECT_NEAR(r->sagittal.temper[2], 23 * 1200.0 / 72 - interv2cents(5.0 / 4), 1e-9);
  EXPECT_EQ(s->scale, scale);
  EXPECT_EQ(s->modulo, 31);
  EXPECT_EQ(s->equalt, 1);

  s->sag_equalt = 0;
  s->sag_lineart = 1;
  s->sag_generator = interv2cents(4.0 / 3);
  prepare_sagittal(*s, r->sagittal.temper);
  EXPECT_NEAR(r->sagittal.temper[1], 0, 1e-9);

  // A size the scale cannot hold changes nothing.
  s->sag_equalt = 1;
  s->sag_lineart = 0;
  s->sag_modulo = 100000;
  prepare_sagittal(*s, r->sagittal.temper);
  // This is still the 0 of the linear run, as temper is left untouched.
  EXPECT_NEAR(r->sagittal.temper[1], 0, 1e-9);
  EXPECT_EQ(s->scale, scale);

  s->sagittal2scale = 0;
  prepare_sagittal(*s, r->sagittal.temper);
  // The current scale counts again: 18 of 31 steps make 696.774 cents, about 5.181 below pure.
  EXPECT_NEAR(r->sagittal.temper[1], 1200.0 * 18 / 31 - interv2cents(1.5), 1e-9);
}

}  // namespace
}  // namespace tnv
