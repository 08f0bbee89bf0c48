/*
 * Pins down the ABC note helpers with tables of input and expected text. The functions that edit
 * in place work on a fresh copy of each input, and the limits on octave marks are tried at their
 * edges as well as far beyond them.
 */
#include "common/abctoken.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/fatal.h"

namespace tnv {
namespace {

TEST(AbcToken, NoteOfMidiNumber) {
  const std::pair<int, const char*> cases[] = {{60, "=C"},  {61, "^C"},   {70, "^A"},
                                               {72, "=c"},  {84, "=c'"},  {96, "=c''"},
                                               {59, "=B,"}, {47, "=B,,"}, {0, "=C,,,,,"}};
  for (auto [n, note] : cases) EXPECT_EQ(abc(n, 2), note) << n;
  EXPECT_EQ(abc(61, 3), "C");
  EXPECT_EQ(abc(83, 3), "b");
  // Below zero the pitch class still wraps upwards: -1 gives class 11, a B, and octave (-1 - 11 -
  // 60) / 12 = -6, hence six commas.
  EXPECT_EQ(abc(-1, 2), "=B,,,,,,");
}

TEST(AbcToken, OctaveMarksAreLimited) {
  // 804 lies 62 octaves above 60; the first is spent on the small letter, which leaves 61 marks,
  // the most allowed. 816 would need 62. Downwards each octave costs a mark, so -672 is the last C
  // that fits.
  const std::string high = abc(804, 2);
  EXPECT_EQ(high, "=c" + std::string(61, '\''));
  for (int n : {816, -684, 2147483647, -2147483647 - 1}) {
    try {
      abc(n, 2);
      ADD_FAILURE() << n << " did not end the run";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1);
      EXPECT_STREQ(e.what(), "\nERROR: abc(): Too many octave indicators. Bad `range:'? (FATAL)\n\n");
    }
  }
  EXPECT_EQ(abc(-672, 2), "=C" + std::string(61, ','));
}

TEST(AbcToken, FixabcWritesCanonicalOctaves) {
  // Only a number behind the note letter counts as an octave, so 3C stays, and a lone minus is cut
  // as 0. In c'-1 the number becomes a comma, which then cancels the raise mark.
  const std::pair<const char*, const char*> cases[] = {
      {"C2", "c'"}, {"c-1", "C"},   {"G 1", "g"}, {"^f-2", "^F,"},  {"c'-1", "c"},
      {"A", "A"},   {"C''", "c'"},  {"3C", "3C"}, {"c,", "C"},      {"C'", "c"},
      {"", ""},     {"xyz", "xyz"}, {"c-", "c"},  {"_e3", "_e'''"}, {"C,,'", "C,"},
  };
  for (auto [in, out] : cases) {
    std::string text = in;
    fixabc(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST(AbcToken, FixabcCapsHugeOctaveNumbers) {
  std::string text = "c99999999999999999999";
  fixabc(text);
  EXPECT_LT(text.size(), 16384u);
  EXPECT_EQ(text.substr(0, 3), "c''");
  text = "C-99999999999";
  fixabc(text);
  EXPECT_LT(text.size(), 16384u);
  EXPECT_EQ(text.substr(0, 3), "C,,");
}

TEST(AbcToken, RemoveBadUpdownCancelsPairs) {
  // Five passes remove at most five pairs, so six commas against six raise marks leave one of
  // each.
  const std::pair<const char*, const char*> cases[] = {
      {"c',", "c"},
      {"c'',", "c'"},
      {"C,,'", "C,"},
      {"c'", "c'"},
      {"c','", "c,"},
      {"c''',,", "c'"},
      {"", ""},
      {"c''''''''''''''',,,,,,,,", "c'''''''''',,,"},
      {"C,,,,,,''''''", "C,'"},
  };
  for (auto [in, out] : cases) {
    std::string text = in;
    remove_bad_updown(text, "'", ",");
    EXPECT_EQ(text, out) << in;
  }
}

TEST(AbcToken, RemoveBadUpdownWithLongerMarks) {
  std::string text = "Cupupdn";
  remove_bad_updown(text, "up", "dn");
  EXPECT_EQ(text, "Cup");
  text = "Cdndnupupup";
  remove_bad_updown(text, "up", "dn");
  EXPECT_EQ(text, "Cup");
  // An empty mark returns at once, leaving even a pair that would otherwise cancel.
  text = "c',";
  remove_bad_updown(text, "", ",");
  EXPECT_EQ(text, "c',");
}

TEST(AbcToken, RemoveAccidKeepsTheNoteFromItsLetter) {
  const std::pair<const char*, const char*> cases[] = {
      {"^^c'", "c'"}, {"_B,", "B,"}, {"=e", "e"}, {"^1/2A", "A"}, {"^/", "^/"}, {"", ""},
  };
  for (auto [in, out] : cases) {
    std::string text = in;
    remove_accid(text);
    EXPECT_EQ(text, out) << in;
  }
}

}  // namespace
}  // namespace tnv
