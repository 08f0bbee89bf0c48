#include "common/edit_distance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace tnv {
namespace {

TEST(NameDistance, EditsAndSwaps) {
  const std::tuple<const char*, const char*, size_t> cases[] = {
      {"Dv", "Dv", 0}, {"Dvv", "Dv", 1},  {"dv", "Dv", 1}, {"C", "D", 1},  {"Vd", "Dv", 1},  // capital kept
      {"vD", "Dv", 1}, {"ab", "ba", 1},   {"Vd", "D", 2},  {"abc", "", 3}, {"", "", 0},     {"C#v", "Cv#", 1},
      {"Vd", "dv", 2}, {"Bv'", "B^'", 1},
  };
  for (const auto& [a, b, d] : cases) {
    EXPECT_EQ(name_distance(a, b), d) << a << " " << b;
    EXPECT_EQ(name_distance(b, a), d) << b << " " << a;
  }
  // Past the bound only "more than the bound" is sure.
  EXPECT_GT(name_distance("abcdef", "uvwxyz", 1), 1u);
}

TEST(NameDistance, WithoutSwapsAsTheKeywordsAreCompared) {
  const std::tuple<const char*, const char*, size_t> cases[] = {
      {"ab", "ba", 2},   {"Vd", "Dv", 2},   {"equaltmep:", "equaltemp:", 2}, {"equaltemp", "equaltemp:", 1},
      {"", "range:", 6}, {"abc", "abc", 0},
  };
  for (const auto& [a, b, d] : cases) {
    EXPECT_EQ(name_distance(a, b, SIZE_MAX, false), d) << a << " " << b;
    EXPECT_EQ(name_distance(b, a, SIZE_MAX, false), d) << b << " " << a;
  }
  // A long first text is compared whole (the word of a line that an option reading refused).
  std::string long_word(100, 'x');
  long_word.append("ranje:");
  EXPECT_EQ(name_distance(long_word, "range:", SIZE_MAX, false), 101u);
}

}  // namespace
}  // namespace tnv
