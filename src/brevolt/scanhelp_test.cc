#include "brevolt/scanhelp.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "abc/writers_for_tests.h"

namespace tnv::bv {
namespace {

using testing_support::abc2abc;

TEST(CommentStart, TheFirstUnescapedPercent) {
  struct Case {
    const char* line;
    const char* text;
    const char* comment;
  };
  const Case cases[] = {
      {"% whole line", "", "% whole line"},
      {"abc \\% def % note", "abc \\% def ", "% note"},
      {"no comment", "no comment", ""},
      {"ends escaped \\%", "ends escaped \\%", ""},
      {"escaped \\% only here", "escaped \\% only here", ""},
      {"%%MIDI program 1", "", "%%MIDI program 1"},
  };
  for (const Case& c : cases) {
    const std::string_view line = c.line;
    const size_t at = comment_start(line);
    EXPECT_EQ(line.substr(0, at), c.text) << c.line;
    EXPECT_EQ(line.substr(at), c.comment) << c.line;
  }
}

TEST(RemoveLinecontin, OnlyABackslashThatEndsTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc |\\", "abc |y"}, {"abc |\\  ", "abc |y  "}, {"a\\b", "a\\b"}, {"a\\b \\\t", "a\\b y\t"},
      {"\\", "y"},           {"no mark", "no mark"},
  };
  for (auto [in, expected] : cases) {
    std::string line = in;
    const bool replaced = remove_linecontin(line);
    EXPECT_EQ(replaced, std::string(expected) != in) << in;
    EXPECT_EQ(line, expected) << in;
  }
}

TEST(Abcpitch, ClearAndCopy) {
  abcpitch p;
  p.nominal = 'c';
  p.accid = k_sharp;
  p.num = 3;
  p.den = 2;
  p.octave = -1;
  p.suffix = std::string(40, '2');  // longer than the usual 31 characters: kept whole
  abcpitch q = p;
  EXPECT_EQ(abc2abc(q), "^3/2C" + std::string(40, '2'));
  clearabcpitch(q);
  EXPECT_EQ(q.nominal, ' ');
  EXPECT_EQ(q.accid, k_noaccid);
  EXPECT_EQ(q.num, 1);
  EXPECT_EQ(q.den, 1);
  EXPECT_EQ(q.octave, 0);
  EXPECT_TRUE(q.suffix.empty());
  EXPECT_EQ(abc2abc(q), "");
}

}  // namespace
}  // namespace tnv::bv
