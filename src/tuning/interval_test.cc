/*
 * Checks the tuning arithmetic on worked values and on the edges where it could fail: negative
 * operands, halves, huge or non-finite numbers and degenerate moduli. Exact results are compared
 * directly, while results that pass through logarithms, powers or folding mostly get a tolerance.
 */
#include "tuning/interval.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>

namespace tnv {
namespace {

TEST(Interval, RoundAwayTakesHalvesAwayFromZeroAndSaturates) {
  const std::pair<double, int> cases[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1},        {-1.5, -2},
                                          {0.0, 0}, {2.5, 3},   {1e300, INT_MAX}, {-1e300, INT_MIN}};
  for (auto [x, rounded] : cases) EXPECT_EQ(round_away(x), rounded) << x;
  // NaN > 0 is false, so NaN takes the x - 0.5 branch and to_int() turns it into 0.
  EXPECT_EQ(round_away(std::nan("")), 0);
}

TEST(Interval, IntegerModuloIsNonNegative) {
  // Each row is value, modulus, result. A modulus of 1 or less returns 0 before the division, so 5
  // mod 0 never divides by zero.
  const int cases[][3] = {{-1, 12, 11}, {25, 12, 1}, {5, 1, 0}, {5, 0, 0}, {5, -3, 0}, {-24, 12, 0}};
  for (auto& c : cases) EXPECT_EQ(mod(c[0], c[1]), c[2]) << c[0] << " mod " << c[1];
}

TEST(Interval, DiatonicPitchClasses) {
  EXPECT_EQ(diatonic(60), 1);
  EXPECT_EQ(diatonic(61), 0);
  EXPECT_EQ(diatonic(-1), 1);
}

TEST(Interval, RealModuloFoldsIntoThePeriod) {
  EXPECT_DOUBLE_EQ(f_mod(-100, 1200), 1100);
  // f_mod() removes whole periods before folding, so exactly one period gives 0 although fold()
  // alone would keep 1200.
  EXPECT_DOUBLE_EQ(f_mod(1200, 1200), 0);
  EXPECT_NEAR(f_mod(2500, 1200), 100, 1e-9);
  EXPECT_TRUE(std::isfinite(f_mod(1e300, 1200)));
}

TEST(Interval, EqualTemperament) {
  double out[31];
  EXPECT_EQ(equaltempc(31, 1200, out), 31);
  EXPECT_DOUBLE_EQ(out[30], 30 * (1200.0 / 31));
  EXPECT_EQ(out[0], 0.0);
}

TEST(Interval, LinearTemperamentPythagoreanChain) {
  double out[12];
  // Offset 3 runs the chain from -3 to 8 fifths: -3 * 701.955 = -2105.865, plus 2400 is 294.135.
  // Sorting then loses the chain order.
  ASSERT_EQ(lineartempc(12, 1200, 701.9550008653874, 3, out), 12);
  const double expect[] = {0,       113.685, 203.910, 294.135, 407.820, 498.045,
                           611.730, 701.955, 815.640, 905.865, 996.090, 1109.775};
  for (int i = 0; i < 12; i++) EXPECT_NEAR(out[i], expect[i], 0.001) << i;
  double neg[12];
  // The period's sign is dropped and -500 folds to 700, so both calls build the same chain.
  lineartempc(12, -1200, -500, 0, neg);
  double pos[12];
  lineartempc(12, 1200, 700, 0, pos);
  for (int i = 0; i < 12; i++) EXPECT_NEAR(neg[i], pos[i], 1e-9) << i;
  EXPECT_EQ(lineartempc(0, 1200, 700, 0, out), 0);
}

TEST(Interval, LinearTemperamentFoldsAnyGeneratorIntoAnyPeriod) {
  // Generators many periods away, where the quotient is inexact or overflows, still fold at once
  // into 0 .. period: each entry lies in the period.
  const double cases[][2] = {{4.9e-324, 701.955}, {1e-300, -1.7}, {1e-200, -1.7},   {1e-12, -1.7e300},
                             {1200, 1e300},       {1200, -1e300}, {1, -1.7976e308}, {0.3, 1e17 + 0.1}};
  // For the first pair the quotient overflows to infinity, and fold() falls back on fmod() of the
  // original value.
  for (auto [period, generator] : cases) {
    double out[12];
    ASSERT_EQ(lineartempc(12, period, generator, 3, out), 12);
    for (double v : out) EXPECT_TRUE(v >= 0 && v <= period) << period << " " << generator << ": " << v;
  }
}

TEST(Interval, Conversions) {
  EXPECT_NEAR(interv2cents(1.5), 701.9550008653874, 1e-12);
  EXPECT_DOUBLE_EQ(interv2cents(2), 1200);
  EXPECT_DOUBLE_EQ(cents2interv(1200), 2);
  EXPECT_DOUBLE_EQ(freq2midi(440, 440), 69);
  EXPECT_NEAR(midi2freq(60, 440), 261.6255653005986, 1e-12);
  EXPECT_NEAR(midi2freq(62, 440), 293.6647679174076, 1e-12);
}

TEST(Interval, CentsToFractionRoundsHalvesAwayFromZero) {
  EXPECT_EQ(cents2frac(50, 4096), 2048);
  EXPECT_EQ(cents2frac(-50, 4096), -2048);
  EXPECT_EQ(cents2frac(0, 4096), 0);
  EXPECT_EQ(cents2frac(50, 1), 1);    // x = 0.5
  EXPECT_EQ(cents2frac(-50, 1), -1);  // x = -0.5
}

TEST(Interval, NearestDiatonicTiesFollowTheTruncatedDistances) {
  // At 61.0 both neighbours are 1 away and the lower wins. At 61.3 the distances 1.3 and 0.7
  // truncate to 1 and 0, giving 62. At 64.5 the lower search starts from floor(65.0) = 65, already
  // natural, so 65 wins the tie.
  const std::pair<double, int> cases[] = {{61.0, 60}, {63.0, 62}, {66.0, 65}, {61.3, 62}, {60.9, 60},
                                          {62.5, 62}, {63.2, 64}, {64.5, 65}, {65.5, 65}, {-0.5, 0}};
  for (auto [midi, natural] : cases) EXPECT_EQ(nearestdiat(midi), natural) << midi;
}

}  // namespace
}  // namespace tnv
