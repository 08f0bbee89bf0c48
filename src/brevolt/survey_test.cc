#include "brevolt/survey.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tnv::bv {
namespace {

// Surveys the lines of body, complete or in part.
TuneSurvey surveyed(const std::string& body, const TuneHeader& header = TuneHeader(),
                    bool incomplete = false) {
  HeldBody held;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) held.append(line);
  TuneSurvey survey;
  survey.survey(header, held.lines(), incomplete);
  return survey;
}

TEST(TuneSurvey, FourVoicesPerStaffSharedEquallyAmongItsVoices) {
  TuneHeader header;
  header.staves = {" (S A) | T | (B1 B2 B3) ()"};
  const TuneSurvey survey =
      surveyed("[V:S] c|\n[V:A] A|\n[V:T] C|\n[V:B1] C,|\n[V:B2] C,|\n[V:B3] C,|\n", header);
  const std::pair<const char*, int> budgets[] = {{"S", 1}, {"A", 1}, {"T", 3}, {"B1", 0}, {"B3", 0}, {"", 0}};
  for (auto [voice, budget] : budgets) EXPECT_EQ(survey.overlay_budget(voice), budget) << voice;
}

TEST(TuneSurvey, OverlaysOfTheTuneTakeTheirPlacesOnTheStaff) {
  // A voice alone: three more voices, less its own "&" sections in its fullest bar.
  EXPECT_EQ(surveyed("C D E F|\n").overlay_budget(""), 3);
  EXPECT_EQ(surveyed("C D & E F | G A & B c & d e|\n").overlay_budget(""), 1);
  // Two voices on a staff, one with an "&": one place left, shared by two, is none for each.
  TuneHeader header;
  header.staves = {"(1 2)"};
  const TuneSurvey survey = surveyed("V:1\nC D & E F|\nV:2\nC, D,|\n", header);
  EXPECT_EQ(survey.overlay_budget("1"), 0);
  EXPECT_EQ(survey.overlay_budget("2"), 0);
  // A later staff layout in the body counts too; a voice never met has no budget.
  const TuneSurvey later = surveyed("V:1\nC D|\n%%staves (1 2)\nV:2\nC, D,|\n");
  EXPECT_EQ(later.overlay_budget("1"), 1);
  EXPECT_EQ(later.overlay_budget("9"), 0);
}

TEST(TuneSurvey, RepeatsAbc2midiGuessesAndPartOrdersKeepEveryChordWhole) {
  const std::pair<const char*, bool> cases[] = {
      {"C D E F :| G A B c :|\n", true},        {"C D E F :| G A B c |]\n", false},
      {"|: C D E F :| |: G A B c :|\n", false}, {"C D E F :: G A B c :|\n", false},
      {"|: C D E F :|: G A B c :|\n", true},    {"C D |1 E F :|2 G A |]\n", false},
      {"V:1\nC D :|\nV:2\nC D :|\n", false},    {"V:1\nC D :|\nV:1\nE F :|\n", true},
  };
  for (auto [body, whole] : cases) EXPECT_EQ(surveyed(body).keep_whole(), whole) << body;
  TuneHeader parts;
  parts.parts = true;
  EXPECT_TRUE(surveyed("C D E F|\n", parts).keep_whole());
  EXPECT_TRUE(surveyed("C D E F|\n", TuneHeader(), true).keep_whole());
}

TEST(TuneSurvey, MoreVoicesThanToldApartKeepEveryChordWhole) {
  std::string body;
  for (size_t v = 0; v <= TuneSurvey::k_max_voices; v++) body += "[V:" + std::to_string(v) + "] C|\n";
  EXPECT_TRUE(surveyed(body).keep_whole());
}

TEST(TuneSurvey, MusicEndsOnTheLastLineOfNotesWithNoLyricsAfterIt) {
  const TuneSurvey plain = surveyed("C D E F|\nG A\nW:words\n% a comment\n\"text\" !p!\n");
  EXPECT_FALSE(plain.ends_music(0));
  EXPECT_TRUE(plain.ends_music(1));
  EXPECT_FALSE(plain.ends_music(2));
  EXPECT_FALSE(surveyed("C D E F|\nG A\nw: la la\n").ends_music(1));
  // Lyrics of an earlier line do not count; a line of text blocks is no music.
  EXPECT_TRUE(surveyed("w: la\nG A\n%%begintext\nC D\n%%endtext\n").ends_music(1));
}

}  // namespace
}  // namespace tnv::bv
