/*
 * Fills a TextOut and a std::string with the same characters and compares them, then checks that
 * clear() leaves it ready for new text.
 */
#include "brevolt/textout.h"

#include <gtest/gtest.h>

#include <string>

namespace tnv::bv {
namespace {

TEST(TextOut, KeepsEveryCharacterAsItGrows) {
  TextOut out;
  std::string expected;
  const char piece[TextOut::k_piece + 1] = "[#C5]garbage...";
  for (int k = 0; k < 1000; k++) {
    out.push_back('a');
    out.append("bc");
    out.append(3, '\'');
    // The count of 5 takes "[#C5]" only; none of the garbage may appear.
    out.append_piece(piece, 5);
    expected += "abc'''[#C5]";
  }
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
}  // namespace tnv::bv
