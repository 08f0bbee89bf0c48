#include "preprocess/tablekeys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tnv {
namespace {

// The notes outside the keys that the text's lines give, each line numbered from 1.
long outside(const std::vector<std::string_view>& lines) {
  TableKeys keys;
  long n = 0;
  for (std::string_view line : lines) keys.line(line, ++n);
  return keys.total();
}

TEST(TableKeys, FindsTheNotesOfTuneBodiesBeyondTheMidiKeys) {
  // A body line and the notes of it outside 0 to 127: C is key 60, c 72, each mark an octave, each
  // sign a semitone; g'''' is 127, ^g'''' 128, C,,,,, 0 and _C,,,,, -1.
  const std::pair<std::string_view, long> cases[] = {
      {"C c g'''' C,,,,, =C,,,,, |", 0},
      {"^g'''' _C,,,,, a'''' [C,,,,,,c'''''] |", 5},
      {"^^g'''' __C,,,,, ^3/2g'''' _1/2C,,,,,|", 2},
      // Comments, annotations, decorations and inline fields hold no notes; rests are no notes.
      {"C % c''''''", 0},
      {"\"c''''''\" !c''''''! +c''''''+ [K:C] [P:c''''''] z X", 0},
  };
  for (auto [line, count] : cases) EXPECT_EQ(outside({"X:1", "K:C", line}), count) << line;
}

TEST(TableKeys, ReadsOnlyTheBodiesOfTunes) {
  // Headers, field lines, text between tunes and %%begin blocks are no music; a blank line ends
  // the tune, also inside a header, but not inside a block.
  EXPECT_EQ(outside({"c''''''", "X:1", "T:c''''''", "c''''''", "K:C", "w:c''''''", "c''''''", "", "c''''''"}),
            1);
  EXPECT_EQ(outside({"X:1", "K:C", "%%begintext", "c''''''", "", "%%endtext", "c''''''"}), 1);
}

TEST(TableKeys, NamesEachNoteOnceWithItsDegreeKeyAndCount) {
  TableKeys keys;
  keys.line("X:1", 1);
  keys.line("K:C", 2);
  keys.line("c'''''' C [C,,,,,,c'''''']", 3);
  keys.line("c''''''", 4);
  EXPECT_EQ(
      keys.warning("song.abp", "`timidity:'", 60),
      "\nWARNING: 4 NOTES LIE ON MIDI KEYS OUTSIDE 0 TO 127, WHICH NO TUNING TABLE RETUNES (`timidity:'):\n"
      "song.abp:3: c'''''' (degree 84, key 144) 3 times\n"
      "song.abp:3: C,,,,,, (degree -72, key -12) once\n"
      "         In their place abc2midi writes other keys (key -2 as 254). The keys hold degrees -60 to\n"
      "         67 (degree 0 on key 60, `centre:'): keep the music within them, or move degree 0.\n\n");
  // More distinct notes than are listed are counted.
  TableKeys many;
  many.line("X:1", 1);
  many.line("K:C", 2);
  std::string line;
  for (size_t k = 0; k < TableKeys::k_listed + 2; k++) line += "c''''''" + std::string(k, '\'') + " ";
  many.line(line, 3);
  const std::string warning = many.warning("s.abp", "`snt:'", 48);
  EXPECT_NE(warning.find("... and 2 more\n"), std::string::npos) << warning;
  EXPECT_NE(warning.find("degrees -48 to\n         79 (degree 0 on key 48"), std::string::npos) << warning;
  EXPECT_EQ(TableKeys().warning("s.abp", "`snt:'", 60), "");
}

}  // namespace
}  // namespace tnv
