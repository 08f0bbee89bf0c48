/*
 * Checks the table of maqam glyphs against the procedure names that microval yields, then checks
 * the format block written from that table. The first test walks the table alone; the second
 * captures the written text and looks up each table entry in it. A glyph's code, name, procedure
 * and accidental must therefore agree in both places.
 */
#include "sagfont/maqamfont.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/capture_for_tests.h"
#include "output/psaccid.h"

namespace tnv {
namespace {

using testing_support::captured;
using testing_support::lines_of;

// The procedure abcm2ps calls for an accidental such as "_12/53".
std::string procedure_of(const std::string& accidental) {
  const size_t slash = accidental.find('/');
  // For "_12/53" the slash is at 3, so two characters from 1 give n = 12 and the rest gives d =
  // 53.
  const int n = std::stoi(accidental.substr(1, slash - 1));
  const int d = std::stoi(accidental.substr(slash + 1));
  return (accidental[0] == '^' ? "sh" : "ft") + std::to_string(microval(n, d));
}

TEST(MaqamGlyphs, EachAccidentalCallsAProcedureOfItsOwn) {
  std::set<std::string> procedures;
  int code = 33;
  for (const MaqamGlyph& g : k_maqam_glyphs) {
    EXPECT_EQ(g.procedure, procedure_of(g.accidental)) << g.name;
    EXPECT_TRUE(procedures.insert(g.procedure).second) << g.procedure;
    // Numerators above 1 keep clear of the Sagittal code forms and the accidentals of abcm2ps and
    // tonvelt, whose codes lie below 256 or use the fine denominator.
    EXPECT_GE(std::stoi(std::string(g.accidental + 1)), 2) << g.accidental;
    // Codes run on from 33 in table order, so one gap makes the later entries fail too.
    EXPECT_EQ(g.outline.code, code++) << g.name;
    // The font's box holds every glyph's.
    EXPECT_LE(k_maqam_font_box[0], g.outline.box[0]) << g.name;
    EXPECT_LE(k_maqam_font_box[1], g.outline.box[1]) << g.name;
    // The last two entries are upper limits, so the comparison turns round.
    EXPECT_GE(k_maqam_font_box[2], g.outline.box[2]) << g.name;
    EXPECT_GE(k_maqam_font_box[3], g.outline.box[3]) << g.name;
  }
}

TEST(MaqamFmt, BlockDefinesTheFontAndOneProcedurePerGlyph) {
  const std::string text = captured(output_maqam_fmt);
  // A second run must give the same text, so no state may carry over between calls.
  EXPECT_EQ(text, captured(output_maqam_fmt));
  const std::vector<std::string> lines = lines_of(text);
  int begin = 0, end = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.compare(0, 2, "%%"), 0) << line;
    // The comparison adds 1 for a match; the trailing space is part of the line.
    begin += line == "%%beginps ";
    end += line == "%%endps ";
  }
  EXPECT_EQ(begin, 1);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(lines.back(), "%%endps ");
  for (const MaqamGlyph& g : k_maqam_glyphs) {
    const std::string code = std::to_string(g.outline.code);
    EXPECT_NE(text.find("%%dup " + code + "/" + g.name + " put \n"), std::string::npos) << g.name;
    EXPECT_NE(text.find("%%  /" + std::string(g.name) + " { "), std::string::npos) << g.name;
    EXPECT_NE(text.find("%%/" + std::string(g.procedure) + "{" + code + " maqc}! % " + g.accidental + "\n"),
              std::string::npos)
        << g.name;
  }
}

}  // namespace
}  // namespace tnv
