/*
 * Checks clamp_int and sign with zero, both signs and extreme values.
 */
#include "common/integers.h"

#include <gtest/gtest.h>

#include <utility>

namespace tnv {
namespace {

TEST(Integers, ClampIntKeepsTheIntRange) {
  // The low 32 bits of 1LL << 40 are zero, so a plain cast to int would give 0, not INT_MAX.
  const std::pair<long long, int> cases[] = {{0, 0},
                                             {-7, -7},
                                             {INT_MAX, INT_MAX},
                                             {INT_MIN, INT_MIN},
                                             {1LL << 40, INT_MAX},
                                             {-(1LL << 40), INT_MIN}};
  for (auto [v, clamped] : cases) EXPECT_EQ(clamp_int(v), clamped) << v;
}

TEST(Integers, SignOfWideNumbers) {
  // Cut to int first, LLONG_MAX would become -1 and LLONG_MIN 0.
  const std::pair<long long, int> cases[] = {{0, 0}, {5, 1}, {-5, -1}, {LLONG_MAX, 1}, {LLONG_MIN, -1}};
  for (auto [v, s] : cases) EXPECT_EQ(sign(v), s) << v;
}

}  // namespace
}  // namespace tnv
