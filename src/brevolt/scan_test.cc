#include "brevolt/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tnv::bv {
namespace {

// The body lines of a tune in the key `key`, scanned in to_sagittal mode or (split) in
// split_chords mode after a survey of the whole body, as the converter does: each line's text.
std::vector<std::string> scanned(const std::vector<std::string_view>& lines, bool split,
                                 std::string_view key = "C") {
  Settings s;
  s.to_sagittal = split ? 0 : 1;
  s.split_chords = split ? 1 : 0;
  HeldBody held;
  for (std::string_view line : lines) held.append(line);
  TuneSurvey survey;
  survey.survey(TuneHeader(), held.lines(), false);
  Scanner scanner(s);
  scanner.start_body(key, &survey);
  std::vector<std::string> result;
  for (size_t line = 0; line < lines.size(); line++) {
    TextOut out;
    scanner.scan(lines[line], line, out);
    result.emplace_back(out.view());
  }
  return result;
}

TEST(ScannerSagittal, AccidentalsComeFromTheKeyOrEarlierInTheBarInTheirOctave) {
  // In G: F and f are sharp by the key; the sharp written on c carries to the next c of its octave
  // until the bar line, not to c'; a natural written on F carries to the next F.
  EXPECT_EQ(scanned({"F f ^c c c' | c =F F"}, false, "G")[0],
            "[:#F5] [:#F6] [#C6] [:#C6] [:eC7] | [:eC6] [eF5] [:eF5]");
}

TEST(ScannerSagittal, KeysChangeByFieldsAndEachVoiceKeepsItsOwn) {
  // A field line passes as it stands and sets the key; an inline field before the first voice sets
  // the tune's key, which a voice met later starts in; a key set in a voice stays with it.
  const std::vector<std::string> want = {"K:D", "[:#F5] [K:Bb] [:bB5] |",
                                         "[V:1] [K:D] [:#F5] [V:2] [:eF5] [V:1] [:#F5]"};
  EXPECT_EQ(scanned({"K:D", "F [K:Bb] B |", "[V:1] [K:D] F [V:2] F [V:1] F"}, false), want);
}

TEST(ScannerSagittal, AnnotationsDecorationsAndBarRestsAreCopied) {
  EXPECT_EQ(scanned({"\"Bm\"!trill!c X Z +fermata+B"}, false)[0], "\"Bm\"!trill![:eC6] X Z +fermata+[:eB5]");
}

TEST(ScannerSagittal, ATupletsHeadIsNoBarLine) {
  // The colons of "(3::2" and "(3:2:" end no bar: the sharp written on F carries into the tuplet.
  EXPECT_EQ(scanned({"^F (3::2 FGA (3:2: FGA | F"}, false)[0],
            "[#F5] (3::2 [:#F5][:eG5][:eA5] (3:2: [:#F5][:eG5][:eA5] | [:eF5]");
}

TEST(ScannerSplit, TupletsWithColonsLeaveTheBarAndTheRepeatsAlone) {
  // Two tuplets written "(3::2" are neither bars nor repeats, which would keep every chord of the
  // tune whole: the overlays repeat them.
  const std::vector<std::string> want = {"(3::2 =c=d=e =C2 &(3::2 xxx =E2 |",
                                         "(3::2 =c=d=e =C2 &(3::2 xxx =E2 |"};
  EXPECT_EQ(scanned({"(3::2 cde [CE]2 |", "(3::2 cde [CE]2 |"}, true), want);
}

TEST(ScannerSplit, ChordsAreSplitOnlyInBarsThatLieWhollyOnTheirLine) {
  // Line 0: a bar on its line, its chords split. Lines 1 and 2: a bar across the line end stays
  // whole, and so does the bar it leaves open at the end of line 2, which goes on in line 3; the
  // sharp written on F reaches the F of the next chord. Line 4: a tie out of a chord and into the
  // next keeps both whole. Line 5: the last music ends the bar it leaves open, which is split.
  const std::vector<std::string> want = {"=C ^D =F =f &=E x =c x |",    "[=C=E] =D",
                                         "=E | [^F=A] [^F=A]",          "[=C=E=G]2 |",
                                         "[=C=E]- [=C=E] =D &x x =F |", "=C&=E"};
  EXPECT_EQ(scanned({"[CE] ^D [Fc] f |", "[CE] D", "E | [^FA] [FA]", "[CEG]2 |", "[CE]- [CE] [DF] |", "[CE]"},
                    true),
            want);
}

}  // namespace
}  // namespace tnv::bv
