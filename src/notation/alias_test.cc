/*
 * Checks how alias() turns a degree into a name and how syncalias() completes the column list, on
 * a small hand-made scale of twelve degrees. Each test takes a fresh Settings and changes the
 * fields or rows it is about, so no state passes between tests. The expected lengths follow from
 * the name limit in alias() and must change with it.
 */
#include "notation/alias.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "common/fatal.h"

namespace tnv {
namespace {

// Twelve degrees with a microtonal scale; line 0 holds a pitch, a note name and a syllable.
std::unique_ptr<Settings> twelve_degrees() {
  auto s = std::make_unique<Settings>();
  s->modulo = 12;
  // A value from 0 up makes alias() take d as the degree itself, without subtracting centro.
  s->scl = 10000;
  s->aliases[0] = "0.0 C Do";
  for (int i = 1; i < 12; i++) s->aliases[static_cast<size_t>(i)] = "x n" + std::to_string(i);
  return s;
}

std::string name_of(const Settings& s, int d, int column, int* count = nullptr) {
  // The preset text shows that alias() clears out even when it finds no name.
  std::string out = "garbage";
  const int n = alias(s, out, d, column);
  if (count) *count = n;
  return out;
}

TEST(Alias, MarksThePeriodOfTheDegree) {
  auto s = twelve_degrees();
  int count = 0;
  EXPECT_EQ(name_of(*s, 0, 1, &count), "C");
  EXPECT_EQ(count, 3);
  // 13 is 1 * 12 + 1, so it takes row 1 and one up mark; -12 is row 0 in period -1.
  const std::pair<int, const char*> cases[] = {
      {12, "C'"}, {24, "C''"}, {-12, "C,"}, {-24, "C,,"}, {13, "n1'"}};
  for (auto [d, name] : cases) EXPECT_EQ(name_of(*s, d, 1), name) << d;
}

TEST(Alias, MissingColumnsGiveAnEmptyNameAndTheWordCount) {
  auto s = twelve_degrees();
  for (int column : {5, -1, 100}) {
    int count = 0;
    EXPECT_EQ(name_of(*s, 0, column, &count), "") << column;
    EXPECT_EQ(count, 3) << column;
  }
  s->aliases[3] = "";
  int count = 0;
  EXPECT_EQ(name_of(*s, 3, 0, &count), "");
  EXPECT_EQ(count, -1);
  // At most ten words are names.
  s->aliases[4] = "0 1 2 3 4 5 6 7 8 9 10";
  EXPECT_EQ(name_of(*s, 4, 9, &count), "9");
  EXPECT_EQ(count, 10);
}

TEST(Alias, SkipMarkerIsAnEmptyColumn) {
  auto s = twelve_degrees();
  // The marker still takes up a column, so the count is 3 and y stays in column 2.
  s->aliases[1] = "x . y";
  int count = 0;
  EXPECT_EQ(name_of(*s, 1, 1, &count), "");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(name_of(*s, 1, 2), "y");
  s->skipstring = "Do";
  EXPECT_EQ(name_of(*s, 0, 2, &count), "");
  EXPECT_EQ(count, 3);
}

TEST(Alias, PeriodAsNumber) {
  auto s = twelve_degrees();
  s->oitavanum = 1;
  EXPECT_EQ(name_of(*s, 12, 1), "C.1");
  EXPECT_EQ(name_of(*s, -12, 1), "C.-1");
  EXPECT_EQ(name_of(*s, 0, 1), "C");
  s->oitavasep = 0;
  EXPECT_EQ(name_of(*s, 12, 1), "C1");
  EXPECT_EQ(name_of(*s, -12, 1), "C-1");
  s->oitavasep = 1;
  s->oitavasepchar = '_';
  EXPECT_EQ(name_of(*s, -24, 1), "C_-2");
}

TEST(Alias, ContradictoryMarksCancel) {
  auto s = twelve_degrees();
  s->aliases[0] = "0.0 C,";
  // The up mark of period 1 meets the comma written in the row and both go; in period 0 nothing is
  // added and the comma stays.
  EXPECT_EQ(name_of(*s, 12, 1), "C");
  EXPECT_EQ(name_of(*s, 0, 1), "C,");
  s->fix_updown = 0;
  EXPECT_EQ(name_of(*s, 12, 1), "C,'");
}

TEST(Alias, TwelveToneNamesCountFromTheCentre) {
  auto s = twelve_degrees();
  s->scl = -1;
  s->centro = 60;
  EXPECT_EQ(name_of(*s, 61, 1), "n1");
  EXPECT_EQ(name_of(*s, 72, 1), "C'");
  // 59 - 60 is -1, which wraps to row 11 in period -1.
  EXPECT_EQ(name_of(*s, 59, 1), "n11,");
}

TEST(Alias, NamesStopGrowingAtSixtyThreeCharacters) {
  auto s = twelve_degrees();
  // A mark is added only while the name stays below 63 characters, so C takes 61 of the 100 marks
  // and ends at 62.
  EXPECT_EQ(name_of(*s, 12 * 100, 1), std::string("C").append(61, '\''));
  s->up = "^^^";
  EXPECT_EQ(name_of(*s, 12 * 100, 1).size(), 61u);
  s->oitavanum = 1;
  s->aliases[0] = std::string(59, 'N');
  EXPECT_EQ(name_of(*s, 12 * 1000, 0), std::string(59, 'N') + ".100");
  EXPECT_EQ(name_of(*s, -12 * 1000, 0), std::string(59, 'N') + ".-10");
  s->aliases[0] = std::string(62, 'N');
  // After 62 letters there is no room for a separator and a digit, so the separator is left out
  // and 10 is cut to 1.
  EXPECT_EQ(name_of(*s, 12 * 10, 0), std::string(62, 'N') + "1");
  s->aliases[0] = std::string(58, 'N');
  EXPECT_EQ(name_of(*s, -12, 0), std::string(58, 'N') + ".-1");
}

TEST(Alias, NominalReplacement) {
  auto s = twelve_degrees();
  s->replace = 1;
  // With 7 nominals to a period, [7] is the letter C one octave up, and [-1] wraps to B one octave
  // down.
  s->replace_nominal = 7;
  const std::pair<const char*, const char*> period0[] = {
      {"^[2]", "^E"}, {"[7]", "C'"}, {"[-1]", "B,"}, {"_[3]x", "_Fx"}};
  for (auto [written, resolved] : period0) {
    s->aliases[0] = std::string("0.0 ") + written;
    EXPECT_EQ(name_of(*s, 0, 1), resolved) << written;
  }
  s->aliases[0] = "0.0 ^[2]";
  EXPECT_EQ(name_of(*s, 12, 1), "^E'");
  s->nominal_offset = 14;
  EXPECT_EQ(name_of(*s, 0, 1), "^E''");
  // Other columns are left alone.
  s->aliases[0] = "0.0 ^[2] [3]";
  EXPECT_EQ(name_of(*s, 0, 2), "[3]");
}

TEST(Alias, NominalReplacementWithoutBracketKeepsOnlyThePeriod) {
  auto s = twelve_degrees();
  s->replace = 1;
  s->replace_nominal = 7;
  s->aliases[0] = "0.0 plain";
  // The name is emptied after alias() has tested for an empty word, so the period marks are still
  // appended to it.
  EXPECT_EQ(name_of(*s, 0, 1), "");
  EXPECT_EQ(name_of(*s, 12, 1), "'");
  EXPECT_EQ(name_of(*s, -12, 1), ",");
}

TEST(Alias, NominalReplacementRefusesUnreadableNumbers) {
  auto s = twelve_degrees();
  s->replace = 1;
  s->replace_nominal = 7;
  for (const char* bad : {"[x]", "[2", "[99999999999]"}) {
    s->aliases[0] = std::string("0.0 ") + bad;
    try {
      std::string out;
      alias(*s, out, 0, 1);
      ADD_FAILURE() << bad;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1);
      EXPECT_EQ(std::string(e.what()),
                std::string("\nalias(): CANNOT CONVERT NOMINAL FOR `") + bad + "'\n\n");
    }
  }
}

TEST(Alias, HugeNominalCountsStayDefined) {
  auto s = twelve_degrees();
  s->replace = 1;
  s->replace_nominal = 2147483647;
  s->nominal_offset = 2147483647;
  s->aliases[0] = "0.0 [2147483647]";
  // -50 * 2147483647 plus the number and the offset does not fit an int, so alias() counts in long
  // long; the length limit keeps the marking loop short.
  const std::string name = name_of(*s, -12 * 50, 1);
  EXPECT_LE(name.size(), 63u);
}

TEST(Alias, SagittalNamesAreMarkedWithBacktickAndComma) {
  auto s = twelve_degrees();
  s->sagittalias[0] = 2;
  s->aliases[0] = "0.0 C C/|\\";
  s->up = "+";
  s->down = "-";
  s->oitavanum = 1;
  EXPECT_EQ(name_of(*s, 12, 2), "C/|\\`");
  EXPECT_EQ(name_of(*s, -12, 2), "C/|\\,");
  EXPECT_EQ(name_of(*s, 12, 1), "C.1");
  // Sagittal names are brought into canonical order first; an octave number becomes marks.
  s->aliases[0] = "0.0 C /|\\C6 :\\!D4";
  // The expected names count from octave 5: C6 brings one backtick, which period -1 cancels, and
  // D4 brings one comma, which period 1 cancels.
  EXPECT_EQ(name_of(*s, 0, 2), "C/|\\`");
  EXPECT_EQ(name_of(*s, -12, 2), "C/|\\");
  EXPECT_EQ(name_of(*s, 12, 2), "C/|\\``");
  s->sagittalias[1] = 3;
  EXPECT_EQ(name_of(*s, 12, 3), ":D\\!");
  // The Sagittal replacement column is marked the same way.
  s->replace = 1;
  s->replace_sagittal = 1;
  // Column 1 is Sagittal here through replace_sagittal, so it gets commas, not the - stored in
  // down or a number.
  EXPECT_EQ(name_of(*s, -24, 1), "C,,");
}

TEST(SyncAlias, MergesTheAbcAndSagittalColumns) {
  auto s = twelve_degrees();
  s->indalias = {1, 2, -1, -1, -1, -1, -1, -1, -1, -1};
  s->abcalias = {3, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  s->sagittalias = {2, 4, -1, -1, -1, -1, -1, -1, -1, -1};
  syncalias(*s);
  const std::array<int, 10> expect{1, 2, 3, 4, -1, -1, -1, -1, -1, -1};
  // 3 goes to the first free slot, 2 is already listed, and 4 takes the next slot.
  EXPECT_EQ(s->indalias, expect);
  EXPECT_EQ(s->usingsagittalalias, 1);
}

TEST(SyncAlias, DefaultsToColumnOne) {
  auto s = twelve_degrees();
  syncalias(*s);
  EXPECT_EQ(s->indalias[0], 1);
  EXPECT_EQ(s->indalias[1], -1);
  EXPECT_EQ(s->usingsagittalalias, 0);
  // A full list takes nothing more.
  s->indalias = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  s->abcalias[0] = 12;
  syncalias(*s);
  EXPECT_EQ(s->indalias[9], 9);
}

}  // namespace
}  // namespace tnv
