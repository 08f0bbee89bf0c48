/*
 * Tests that drive the option reader in two ways: one line at a time through get_option, and a
 * whole text through input(). What a line did is read back from the Settings fields, from the text
 * captured on stderr, or from the FatalError thrown when a value ends the run. Settings and reader
 * state live on from line to line within a test, so the order of the lines matters and later
 * checks often rest on earlier ones.
 */
#include "options/options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/fatal.h"

namespace tnv {
namespace {

// Each test gets new state through SetUp; tests that loop over whole inputs call it again by hand,
// so that no size, tuning source or stored row carries over from the previous case.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    s = std::make_unique<Settings>();
    r = std::make_unique<RunState>();
  }
  // Takes a copy, since get_option trims and cuts its line in place; tests that check the cut text
  // call get_option directly.
  int apply(std::string line) { return get_option(*s, r->reader, line); }
  // Runs input() over a text as if it were the tonvelt input file.
  int read(const std::string& text) {
    // The stream is opened for reading only, so the text behind the const_cast is not written to.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const int n = input(*s, r->reader, in);
    std::fclose(in);
    return n;
  }
  std::unique_ptr<Settings> s;
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

TEST_F(Options, KeywordsNeedTheColonRightAfterThemAndAreCaseSensitive) {
  EXPECT_EQ(apply("mod:19"), 1);
  EXPECT_EQ(s->modulo, 19);
  EXPECT_EQ(s->force_modulo, 1);
  // The lines with a valid keyword fail on their value: the keyword's group answers false,
  // get_option returns 0, and input() would keep such a line as a scale line.
  const char* not_options[] = {"mod : 19", "Mod: 19",     "mod: x",    "",
                               "   ",      "alias: some", "defacc: x", "name:  "};
  for (const char* line : not_options) EXPECT_EQ(apply(line), 0) << line;
}

TEST_F(Options, ShowaccTakesEveryOrChangesAndReportsAnyOtherWord) {
  EXPECT_EQ(apply("showacc: changes"), 1);
  EXPECT_EQ(s->showacc, AccidStyle::changes);
  testing::internal::CaptureStderr();
  // An unknown word still counts as an option, so the line is reported but cannot end up among the
  // scale lines, and the earlier `changes' stays.
  EXPECT_EQ(apply("showacc: some"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nERROR: Invalid option in `showacc:' some (Must be 'every' or 'changes')\n\n");
  EXPECT_EQ(s->showacc, AccidStyle::changes);
  EXPECT_EQ(apply("showacc:every"), 1);
  EXPECT_EQ(s->showacc, AccidStyle::every);
}

TEST_F(Options, NumbersWordsAndRestOfLine) {
  apply("  range: -12");
  EXPECT_EQ(s->ambito[0], -12);
  EXPECT_EQ(s->ambito[1], 115);
  apply("alias: 2 0");
  // Columns keep the order given, and -1 fills the unused places.
  EXPECT_EQ(s->indalias, (std::array<int, 10>{2, 0, -1, -1, -1, -1, -1, -1, -1, -1}));
  apply("alias: all");
  EXPECT_EQ(s->indalias, (std::array<int, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  apply("timidity:  my tuning.txt  \r\n");
  EXPECT_EQ(s->timidity_file, "my tuning.txt");
  EXPECT_EQ(s->timidity, 1);
  apply("timidity: 0");
  EXPECT_EQ(s->timidity, 0);
  apply("equaltemp: 19 3/1");
  EXPECT_EQ(s->modulo, 19);
  EXPECT_NEAR(s->sclmodulo, 1901.955, 0.001);
  // input() reads pitches from a column only for scl 0 to 9, so 1000 keeps it from taking them
  // from the scale lines.
  EXPECT_EQ(s->scl, 1000);
  EXPECT_EQ(s->outputmode, OutputMode::microtonal);
  apply("lineartemp: 12 2/1 3/2 3");
  EXPECT_EQ(s->lineart, 3);
  EXPECT_NEAR(s->generator, 701.955, 0.001);
  apply("lineartemp: 12");
  // Leaving out the last number gives -1; the 3 of the line before does not linger.
  EXPECT_EQ(s->lineart, -1);
  apply("maqamfont: 1");
  EXPECT_EQ(s->embed_maqam_fmt, 1);
}

TEST_F(Options, CommentMarksCutTheLine) {
  std::string line = "C D {alternative E}";
  EXPECT_EQ(get_option(*s, r->reader, line), 0);
  EXPECT_EQ(line, "C D ");
  // A closing mark cuts even with no opening one before it, because cut_comments looks for each
  // mark on its own.
  line = "C D } E";
  get_option(*s, r->reader, line);
  EXPECT_EQ(line, "C D ");
  // The new mark replaces both braces: `{x}' now survives and the cut falls at `%'.
  apply("commentmark: %");
  line = "C D {x} % E";
  get_option(*s, r->reader, line);
  EXPECT_EQ(line, "C D {x} ");
}

TEST_F(Options, EchoKeepsItsTextAndComments) {
  apply("echo:");
  // echo: is applied before cut_comments runs, so the braces stay, as does the blank after the
  // colon.
  apply("echo: text {x}");
  ASSERT_EQ(s->textbuflen, 2);
  EXPECT_EQ(s->textbuf[0], "");
  EXPECT_EQ(s->textbuf[1], " text {x}");
}

TEST_F(Options, ReportedValuesAreReset) {
  const std::pair<const char*, int> dens[] = {{"den: 0", 16}, {"den: -3", 16}, {"den: 1000", 1000}};
  for (auto [line, want] : dens) {
    apply(line);
    EXPECT_EQ(s->denominator, want) << line;
  }
  // The loop above leaves the denominator at 1000, which is what makes the cap of 256 visible
  // here.
  apply("abcm2ps: 300");
  EXPECT_EQ(s->abcm2ps_den, 1);
  EXPECT_EQ(s->denominator, 256);  // abcm2ps accidentals cap the denominator
  apply("sagittaloct: 12 -10");
  EXPECT_EQ(s->sagoctave, (std::array<int, 2>{5, 0}));
  apply("replacenominal: 7 c'");
  EXPECT_EQ(s->nominal_offset, 14);
  apply("delim: <");
  EXPECT_EQ(s->leftd, "<");
  EXPECT_EQ(s->rightd, "");
  apply("delim: none");
  EXPECT_TRUE(s->leftd.empty() && s->rightd.empty());
}

TEST_F(Options, FatalValuesEndTheRun) {
  // 1e999 is a numeral too large for a double and ends the run, whereas the word `inf' is merely
  // not read as a value (see ValuesThatCannotBeReadAreWarnedOf).
  const char* fatal_lines[] = {
      "sagittalbasefreq: 440 a", "FOR_PS: START",  "FOR_MIDI: x", "basefreq: 0", "afreq: -440", "sclmod: 0/5",
      "equaltemp: 12 -3/2",      "basefreq: 1e999"};
  for (const char* line : fatal_lines) {
    try {
      apply(line);
      // Reached only when apply returns; without it a line that no longer throws would pass
      // unnoticed.
      ADD_FAILURE() << line << " did not end the run";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1) << line;
    }
  }
  apply("sagittalbasefreq: 440");
  EXPECT_EQ(s->sagittal_base, "A");
}

// The second string of each pair is the word the message must quote: the period, not the count
// before it. As cents, 1/2 is -1200.
TEST_F(Options, PeriodsBelowUnisonEndTheRun) {
  // Such a period would make the scale run downwards; a generator may point either way.
  const std::pair<const char*, const char*> refused[] = {{"sclmod: 1/2", "1/2"},
                                                         {"equaltemp: 3 -1200.0", "-1200.0"},
                                                         {"lineartemp: 12 1/1000000", "1/1000000"},
                                                         {"sagittalapprox: 72 -1200.0", "-1200.0"}};
  for (auto [line, word] : refused) {
    try {
      apply(line);
      ADD_FAILURE() << line << " did not end the run";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1) << line;
      EXPECT_EQ(e.what(), "\nERROR: Invalid pitch value `" + std::string(word) + "'\n\n");
    }
  }
  apply("lineartemp: 12 2/1 -701.955");
  EXPECT_EQ(s->sclmodulo, 1200.0);
  EXPECT_EQ(s->generator, -701.955);
}

TEST_F(Options, BlocksStoreTheirLinesAndReplayThemOnce) {
  apply("FOR_MIDI: BEGIN");
  EXPECT_EQ(apply("size: 7"), 1);
  EXPECT_EQ(apply("echo: once"), 1);
  apply("outputfor: PS");  // applied at once, not stored
  apply("FOR_MIDI: END");
  EXPECT_EQ(s->modulo, 0);
  EXPECT_EQ(s->formidibuflen, 2);
  EXPECT_EQ(s->processfor, Target::postscript);
  // replay_block picks the buffer by processfor, which the outputfor: line has just set to PS;
  // without this the empty FOR_PS buffer would be replayed.
  s->processfor = Target::midi;
  replay_block(*s, r->reader);
  replay_block(*s, r->reader);
  EXPECT_EQ(s->modulo, 7);
  // Both replays apply size:, but the echo: row is marked done after the first and skipped in the
  // second.
  EXPECT_EQ(s->textbuflen, 1);
  EXPECT_EQ(s->formidibuflen, 2);
}

TEST_F(Options, ReplayOfABlockLeftOpenNeverGrowsIt) {
  apply("FOR_PS: BEGIN");
  apply("size: 5");
  s->processfor = Target::postscript;
  // The block is still open, so only the replaying flag keeps get_option from storing the row
  // again. Otherwise each replay would double the rows, 1, 2, 4 up to 128, and the eighth would
  // end the run as overfull.
  for (int i = 0; i < 300; i++) replay_block(*s, r->reader);
  EXPECT_EQ(s->forpsbuflen, 1);
  EXPECT_EQ(s->modulo, 5);
}

TEST_F(Options, InputStoresScaleLinesWhole) {
  const std::string longcomment = "{" + std::string(300, 'c') + "}";
  // The three scale lines are C, D and the run of E: a lone \r ends a line too, and blank lines
  // are skipped. If the long comment were read in pieces, its tail would count as a further scale
  // line.
  EXPECT_EQ(read("size: 12\nC " + longcomment + "\n\r\n  \nD\r" + std::string(100, 'E') + "\n"), 3);
  EXPECT_EQ(s->aliases[0], "C ");
  EXPECT_EQ(s->aliases[1], "D");
  // A row holds 63 characters, so the rest of the 100 is dropped.
  EXPECT_EQ(s->aliases[2], std::string(63, 'E'));
  EXPECT_EQ(s->modulo, 3);  // the forced size was larger than the scale: reset
}

TEST_F(Options, InputForcedSizeAndOverfullScale) {
  // 1200 scale lines are the largest scale, and the option lines after them are read too.
  std::string lines;
  for (int i = 0; i < 1200; i++) lines += "C\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(read("size: 2\n" + lines + "size: 9\n"), 1200);
  EXPECT_EQ(s->modulo, 9);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A 1201st scale line is too many, whatever the tuning source; the lines after it are still read.
  for (const char* source : {"", "equaltemp: 12\n", "scl: 0\n"}) {
    SetUp();
    std::string pitched;
    // Column 0 holds a finite pitch in every line, so that `scl: 0' can read it without ending the
    // run.
    for (int i = 0; i < 1300; i++) pitched += std::to_string(i) + ".0 C\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(source + pitched + "size: 7\nname: after\n"), 1200) << source;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nERROR: SCALE OVERFULL\n\n") << source;
    EXPECT_EQ(s->modulo, 7) << source;
    EXPECT_EQ(s->sname, "after") << source;
  }
}

TEST_F(Options, ScaleLinesThatLookLikeKeywordsAreWarnedOfOnce) {
  // Five lines are stored: `{x}' is empty once its comment is cut, and the block takes `scl0: 1'.
  // Line numbers in the warnings count every line read.
  testing::internal::CaptureStderr();
  // A blank before the colon, a name ending in a colon later in the line and a line stored in a block
  // are no look-alikes; a keyword whose value cannot be read is one.
  EXPECT_EQ(read("equaltmp: 19 19\nequaltemp: x\nmod : 19\nMod: 12\nC D:\n{x}\n"
                 "FOR_PS: BEGIN\nscl0: 1\nFOR_PS: END\n"),
            5);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "\nWARNING: Line 1 is read as a scale line: `equaltmp:' is no option keyword (did you mean "
      "`equaltemp:'?)\n\n"
      "\nWARNING: Line 2 is read as a scale line: `equaltemp:' is an option keyword whose value cannot be "
      "read (`x')\n\n"
      "\nWARNING: Line 4 is read as a scale line: `Mod:' is no option keyword (did you mean `mod:'?)\n\n");
  EXPECT_EQ(s->aliases[0], "equaltmp: 19 19");
}

TEST_F(Options, ValuesThatCannotBeReadAreWarnedOf) {
  // Read as scale lines, they would shift every degree; on the command line they are refused.
  const std::pair<const char*, const char*> cases[] = {{"equaltemp: nan", "equaltemp:"},
                                                       {"basefreq: inf", "basefreq:"},
                                                       {"range: nan", "range:"},
                                                       {"den: x  {comment}", "den:"},
                                                       {"  equaltemp:", "equaltemp:"}};
  for (auto [line, keyword] : cases) {
    SetUp();
    testing::internal::CaptureStderr();
    // The warning does not discard the line: it is stored as a degree along with `0 C'.
    EXPECT_EQ(read(std::string(line) + "\n0 C\n"), 2) << line;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("\nWARNING: Line 1 is read as a scale line: `" + std::string(keyword) +
                            "' is an option keyword whose value cannot be read (`",
                        0),
              0u)
        << err;
  }
  EXPECT_EQ(option_problem("den: x"), "`den:' is an option keyword whose value cannot be read (`x')");
  EXPECT_EQ(option_problem("includ: a.abp", "include:"),
            "`includ:' is no option keyword (did you mean `include:'?)");
  // The extra keyword itself is no problem, though is_keyword does not know it.
  EXPECT_EQ(option_problem("include: a.abp", "include:"), "");
  EXPECT_EQ(option_problem("no option at all"), "");
}

TEST(Keywords, TheNearestKeywordIsTheOneFewestEditsAway) {
  const std::pair<const char*, const char*> cases[] = {
      {"equaltmp:", "equaltemp:"},  {"Mod:", "mod:"},
      {"inputscale:", "inputscl:"}, {"sagitaloct:", "sagittaloct:"},
      {"timidty:", "timidity:"},    {"FOR_MID:", "FOR_MIDI:"},
      {"abcm2p:", "abcm2ps:"},      {"lineartempo:", "lineartemp:"}};
  for (auto [word, nearest] : cases) EXPECT_EQ(nearest_keyword(word), nearest) << word;
  // A word of any length is compared by its head.
  EXPECT_EQ(nearest_keyword("replacesagittal:" + std::string(100000, 'x')), "replacesagittal:");
  EXPECT_TRUE(is_keyword("sagittalbasefreq:"));
  EXPECT_FALSE(is_keyword("include:"));
}

TEST_F(Options, SagittalApproximation) {
  apply("sagittalapprox: 72");
  EXPECT_EQ(s->sag_modulo, 72);
  EXPECT_EQ(s->sag_equalt, 1);
  EXPECT_EQ(s->sagittal2scale, 1);
  // Two values select a linear temperament, generator first and period second, the reverse of the
  // order in lineartemp:.
  apply("sagittalapprox: 696.578 1200.0");
  EXPECT_EQ(s->sag_lineart, 1);
  EXPECT_DOUBLE_EQ(s->sag_generator, 696.578);
  EXPECT_DOUBLE_EQ(s->sag_sclmodulo, 1200.0);
}

}  // namespace
}  // namespace tnv
