/*
 * Checks TextOut against a std::string built alongside it, across reallocations and after clear.
 */
#include "abc/textout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tnv {
namespace {

TEST(TextOut, KeepsEveryCharacterAsItGrows) {
  TextOut out;
  std::string expected;
  for (int k = 0; k < 1000; k++) {
    out.push_back('a');
    out.append("bc");
    out.append("'''");
    char* room = out.room(64);
    // Only the 5 committed characters count; the next append overwrites the rest.
    std::copy_n("[#C5]unused", 11, room);
    out.commit(5);
    expected += "abc'''[#C5]";
  }
  // At size 11000 doubling falls short, so grow takes 111000.
  out.append(std::string(100000, 'y'));
  expected += std::string(100000, 'y');
  EXPECT_EQ(out.view(), expected);
  out.clear();
  EXPECT_TRUE(out.empty());
  out += 'z';
  out += std::string_view("w");
  EXPECT_EQ(out.view(), "zw");
}

}  // namespace
}  // namespace tnv
