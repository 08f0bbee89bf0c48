/*
 * Checks that cleaning trims white space at the ends of a text only, and that a cursor hands out
 * the cleaned rest of its line once.
 */
#include "common/cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tnv {
namespace {

TEST(CleanString, TrimsTheSixWhiteSpaceCharactersAtBothEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"  file name.txt \t", "file name.txt"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"a b", "a b"},
      {" \t ", ""},
      {"", ""},
      {"\xa0x\xa0", "\xa0x\xa0"},
  };
  for (auto [in, expected] : cases) {
    std::string text = in;
    EXPECT_EQ(clean_string(text), 0) << in;
    EXPECT_EQ(text, expected) << in;
  }
}

TEST(CursorRest, IsTheRestOfTheLineCleaned) {
  const std::string line = "name:  A tuning  of 31 \t";
  Cursor c(line);
  ASSERT_TRUE(c.keyword("name:"));
  std::string rest;
  ASSERT_TRUE(c.rest(rest));
  EXPECT_EQ(rest, "A tuning  of 31");
  // The first call used up the line, so a second one has nothing to give and returns false.
  EXPECT_FALSE(c.rest(rest));
}

}  // namespace
}  // namespace tnv
