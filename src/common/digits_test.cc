/*
 * Checks both results of read_digits, the capped value and the index just after the run.
 */
#include "common/digits.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

namespace tnv {
namespace {

TEST(ReadDigits, ReadsTheRunAndStopsGrowingAtTheCap) {
  // text, start, cap, value, end
  const std::tuple<std::string_view, size_t, long, long, size_t> cases[] = {
      {"123x", 0, 1000, 123, 3}, {"x12", 1, 1000, 12, 3},     {"x", 0, 1000, 0, 0},
      {"", 0, 1000, 0, 0},       {"99999", 0, 1000, 9999, 5}, {"100000", 0, 1000, 1000, 6},
      {"007", 0, 1000, 7, 3},    {"5/2", 0, 10, 5, 1}};
  // For 99999 with cap 1000, 999 is still below the cap, so a fourth 9 is added; the fifth is only
  // passed over, giving 9999 and end 5.
  for (auto [text, start, cap, value, end] : cases) {
    size_t i = start;
    EXPECT_EQ(read_digits(text, i, cap), value) << text;
    EXPECT_EQ(i, end) << text;
  }
  size_t i = 0;
  EXPECT_EQ(read_digits(std::string(200, '9'), i, 1000000000LL), 9999999999LL);
}

}  // namespace
}  // namespace tnv
