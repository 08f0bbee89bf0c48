/*
 * Checks the case helpers of single characters: the bit operations on letters, and the conversions
 * that must leave everything else alone.
 */
#include "common/chars.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tnv {
namespace {

// Letters only: setting bit 0x20 turns 'C' (0x43) into 'c' (0x63), but would change '@' too.
TEST(Chars, SmallLetterAndItsBit) {
  const std::tuple<char, char, int> cases[] = {
      {'C', 'c', 0}, {'c', 'c', 1}, {'G', 'g', 0}, {'z', 'z', 1}, {'X', 'x', 0}};
  for (auto [letter, small, bit] : cases) {
    EXPECT_EQ(small_letter(letter), small) << letter;
    EXPECT_EQ(small_bit(letter), bit) << letter;
  }
}

// '@', '[', '`' and '{' border the letter ranges and catch a bound that is off by one.
TEST(Chars, CaseOfLettersOnly) {
  const std::tuple<char, char, char> cases[] = {
      {'A', 'a', 'A'}, {'z', 'z', 'Z'},          {'g', 'g', 'G'},         {'Z', 'z', 'Z'},
      {'@', '@', '@'}, {'[', '[', '['},          {'`', '`', '`'},         {'{', '{', '{'},
      {'5', '5', '5'}, {'\xe9', '\xe9', '\xe9'}, {'\xc9', '\xc9', '\xc9'}};
  for (auto [c, lower, upper] : cases) {
    EXPECT_EQ(to_lower(c), lower) << c;
    EXPECT_EQ(to_upper(c), upper) << c;
  }
}

}  // namespace
}  // namespace tnv
