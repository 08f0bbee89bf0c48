#include "common/chars.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tnv {
namespace {

TEST(Chars, SmallLetterAndItsBit) {
  const std::tuple<char, char, int> cases[] = {
      {'C', 'c', 0}, {'c', 'c', 1}, {'G', 'g', 0}, {'z', 'z', 1}, {'X', 'x', 0}};
  for (auto [letter, small, bit] : cases) {
    EXPECT_EQ(small_letter(letter), small) << letter;
    EXPECT_EQ(small_bit(letter), bit) << letter;
  }
}

}  // namespace
}  // namespace tnv
