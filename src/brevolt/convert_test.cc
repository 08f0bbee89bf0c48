#include "brevolt/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/capture_for_tests.h"

namespace tnv::bv {
namespace {

// brevolt split over a text: what it writes.
std::string split(const std::string& text) {
  Settings s;
  s.to_sagittal = 0;
  s.split_chords = 1;
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  const std::string result = testing_support::captured([&](FILE* out) { abc2macro(s, in, out); });
  std::fclose(in);
  return result;
}

TEST(Abc2macroSplit, TuneBodiesAreHeldWholeAndWrittenLineForLine) {
  // The second tune follows the first with no blank line: its K: ends the first body.
  const std::string text = "X:1\nK:C\n[CE] D|\nX:2\nK:G\n[FA] d|\n\nX:3\nK:C\nC [EG]";
  EXPECT_EQ(split(text), "X:1\nK:C\n=C =D&=E x|\nX:2\nK:G\n^F =d&=A x|\n\nX:3\nK:C\n=C =E&x =G\n");
}

TEST(Abc2macroSplit, AccidentalsWrittenInAChordCarryToItsLaterNotesAndTheBar) {
  // In the key of D: a natural written on C, in another octave, reaches the chord's last c; the
  // chord with a rest stays whole and its flat reaches the next e; the later of two accidentals
  // written on F in one chord is the one the bar keeps.
  const std::string text = "X:1\nK:D\n[^c=C,c] [_e'Ez] e [=F^f,F] F |\n";
  EXPECT_EQ(split(text), "X:1\nK:D\n^c [_e'_Ez] _e =F ^F &=C, x x ^F x &=c x x ^F x |\n");
}

TEST(Abc2macroSplit, ABodyBeyondWhatIsHeldKeepsItsChordsWhole) {
  std::string text = "X:1\nK:C\n";
  const std::string bar = "[CE] D [EG] F | % a bar of chords to split\n";
  while (text.size() < (size_t{5} << 20)) text += bar;
  const std::string out = split(text);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(out.find('&'), std::string::npos);
  EXPECT_NE(out.find("[=C=E] =D [=E=G] =F | % a bar"), std::string::npos);
}

}  // namespace
}  // namespace tnv::bv
