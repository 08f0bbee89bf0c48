/*
 * Walks the whole keyword table to check that lookup by line returns the very entry it started
 * from, and that lookup respects case and finds nothing in an empty line.
 */
#include "options/keywords.h"

#include <gtest/gtest.h>

namespace tnv {
namespace {

TEST(Keywords, EachIsFoundByItsLineAndNoneBeginsAnother) {
  for (const Keyword& k : option_keywords()) {
    EXPECT_EQ(k.name.back(), ':') << k.name;
    EXPECT_EQ(keyword_of(std::string(k.name) + " 1"), &k) << k.name;
    for (const Keyword& other : option_keywords()) {
      if (&other == &k) continue;
      EXPECT_FALSE(other.name.starts_with(k.name)) << k.name << " " << other.name;
    }
  }
  EXPECT_EQ(keyword_of("Mod: 19"), nullptr);
  EXPECT_EQ(keyword_of(""), nullptr);
}

}  // namespace
}  // namespace tnv
