/*
 * Checks the line helpers against tables of inputs and exact results, then the note record and the
 * choice of writer. Each test builds its own strings, notes and settings, so none depends on
 * another having run. Notes are compared through their written text, so a change in the writers'
 * output fails these tests too.
 */
#include "brevolt/scanhelp.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "abc/writers_for_tests.h"

namespace tnv::bv {
namespace {

using testing_support::abc_text;

TEST(RemoveComments, MovesTheFirstUnescapedPercent) {
  struct Case {
    const char* line;
    // Not the same as a non-empty comment: a line ending in an escaped "%" gives true with nothing
    // moved.
    bool found;
    const char* text;
    const char* comment;
  };
  const Case cases[] = {
      {"% whole line", true, "", "% whole line"},
      {"abc \\% def % note", true, "abc \\% def ", "% note"},
      {"no comment", false, "no comment", ""},
      {"ends escaped \\%", true, "ends escaped \\%", ""},
      {"escaped \\% only here", false, "escaped \\% only here", ""},
      {"%%MIDI program 1", true, "", "%%MIDI program 1"},
  };
  for (const Case& c : cases) {
    // comment_start finds where remove_comments cuts.
    const std::string_view view = c.line;
    const size_t at = comment_start(view);
    EXPECT_EQ(view.substr(0, at), c.text) << c.line;
    // With no comment the cut equals the line's size, where substr still gives an empty view.
    EXPECT_EQ(view.substr(at), c.comment) << c.line;
    std::string line = c.line;
    // Old content shows that the comment is overwritten even when none is found.
    std::string comment = "stale";
    EXPECT_EQ(remove_comments(line, comment), c.found) << c.line;
    EXPECT_EQ(line, c.text) << c.line;
    EXPECT_EQ(comment, c.comment) << c.line;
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
    // The table holds no flag: true is expected exactly when the text changes.
    EXPECT_EQ(replaced, std::string(expected) != in) << in;
    EXPECT_EQ(line, expected) << in;
  }
}

TEST(Replacestr, OnlyTheFirstOccurrence) {
  std::string text = "a[\a]b[\a]c";
  replacestr(text, "[\a]", "=E2");
  EXPECT_EQ(text, "a=E2b[\a]c");
  replacestr(text, "missing", "x");
  EXPECT_EQ(text, "a=E2b[\a]c");
  // An empty replacement deletes the match, here the final "c".
  replacestr(text, "c", "");
  EXPECT_EQ(text, "a=E2b[\a]");
}

TEST(Abcpitch, ClearAndCopy) {
  abcpitch p;
  p.nominal = 'c';
  p.accid = k_sharp;
  p.num = 3;
  p.den = 2;
  p.octave = -1;
  p.suffix = std::string(40, '2');  // longer than the usual 31 characters: kept whole
  abcpitch q;
  cpyabcpitch(q, p);
  // Octave -1 lowers "c" to "C", and 3 over 2 is written between the sharp and the letter.
  EXPECT_EQ(abc_text(q), "^3/2C" + std::string(40, '2'));
  clearabcpitch(q);
  EXPECT_EQ(q.nominal, ' ');
  EXPECT_EQ(q.accid, k_noaccid);
  EXPECT_EQ(q.num, 1);
  EXPECT_EQ(q.den, 1);
  EXPECT_EQ(q.octave, 0);
  EXPECT_TRUE(q.suffix.empty());
  EXPECT_EQ(abc_text(q), "");
  TextOut out;
  EXPECT_FALSE(abc2abc(q, out));
}

TEST(Abc2str, FollowsTheMode) {
  abcpitch p;
  p.nominal = 'F';
  p.accid = k_sharp;
  // The defaults already select to_sagittal.
  Settings sag;
  Settings split;
  split.to_sagittal = 0;
  split.split_chords = 1;
  TextOut out;
  abc2str(sag, p, out);
  EXPECT_EQ(out.view(), "[#F5]");
  // abc2str appends, so the first note must go before the second is compared.
  out.clear();
  abc2str(split, p, out);
  EXPECT_EQ(out.view(), "^F");
}

}  // namespace
}  // namespace tnv::bv
