/*
 * Checks how directive lines are recognised and what text preprocess writes for a given abp input
 * and target. The preprocessing tests take a Settings and a RunState holding one macro from
 * with_c5, change a few settings and compare the string that run returns. The runs of one test
 * share both objects, so a setting changed for one run stays in force for the next until the test
 * sets it back. Messages go to stderr, apart from the text, and some tests capture and compare
 * them as well.
 */
#include "preprocess/preprocess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/capture_for_tests.h"
#include "common/notice.h"
#include "sagfont/maqamfont.h"
#include "sagfont/sagfont.h"

namespace tnv {
namespace {

TEST(DirectiveOption, PrefixRules) {
  struct Case {
    const char* line;
    bool directive;
    const char* option;
  };
  const Case cases[] = {
      {"%%tonvelt: delim: < >", true, "delim: < >"},
      {"  \t%%tonvelt: size: 5", true, "size: 5"},  // indented
      {"%%tonvelt:size: 5", true, "ize: 5"},        // the first character is dropped, whatever it is
      {"%%tonvelt:   x", true, "  x"},
      {"%%tonvelt:x", true, ""},
      {"%%tonvelt:", false, ""},  // the prefix alone, or with white space only, is text
      {"%%tonvelt: \t ", false, ""},
      {"%%Tonvelt: size: 5", false, ""},  // case-sensitive
      {"%% tonvelt: size: 5", false, ""},
      {"x %%tonvelt: size: 5", false, ""},
      {"%%tonvelt", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string option = "untouched";
    // The line is streamed into the message because all cases share this one loop, and a failure
    // would not otherwise tell which row it came from.
    EXPECT_EQ(directive_option(c.line, option), c.directive) << c.line;
    // Option is compared for directives alone: in the other rows the "" just fills the column.
    if (c.directive) {
      EXPECT_EQ(option, c.option) << c.line;
    }
  }
}

// Runs preprocess over abp text and returns what it wrote, without the three head lines.
std::string run(Settings& s, RunState& r, const std::string& abp, int target = 0) {
  FILE* in = testing_support::stream_of(abp);
  const std::string text = testing_support::captured([&](FILE* out) {
    // The result 1 means that the input was read to its end. Any target number other than 1 stands
    // for MIDI, which is also the default of run.
    EXPECT_EQ(preprocess(s, r, in, out, target == 1 ? Target::postscript : Target::midi), 1);
  });
  std::fclose(in);
  const std::string head = std::string("#\n# File preprocessed by tonvelt ") + k_notice + "\n#\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // EXPECT_EQ does not stop the function, so this line runs even after a wrong head; substr throws
  // if the text is shorter than the head.
  return text.substr(head.size());
}

// Settings and the run's own state, as main owns them.
struct SettingsAndRun {
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

SettingsAndRun with_c5() {
  SettingsAndRun made;
  // The reference matters: s and r name the members of made itself, so the macro set through them
  // is in the object returned.
  auto& [s, r] = made;
  r->macros.macrodef[0].name = "C5";
  r->macros.macrodef[0].value = "=C";
  // The count goes with the entry filled at index 0; a test that adds a macro must raise it too.
  r->macros.nmacrodefs = 1;
  return made;
}

TEST(Preprocess, TextLinesWithEveryLineEnd) {
  auto [s, r] = with_c5();
  // LF, CR LF and CR each end one line and come out as LF, and the last line gains the LF it
  // lacks. [D5] has no macro and stays as written.
  EXPECT_EQ(run(*s, *r, "X:1\nK:C\r\n[C5]2 [D5]\r%%tonvelt:\n  [C5]"),
            "X:1\nK:C\n=C2 [D5]\n%%tonvelt:\n  =C\n");
  // Empty input gives no line at all, so no line end is added here.
  EXPECT_EQ(run(*s, *r, ""), "");
  EXPECT_EQ(run(*s, *r, "\n\n"), "\n\n");
}

TEST(Preprocess, MacroExpansionOff) {
  auto [s, r] = with_c5();
  s->procmac = 0;
  EXPECT_EQ(run(*s, *r, "[C5]\n"), "[C5]\n");
}

TEST(Preprocess, LongLinesStayWhole) {
  auto [s, r] = with_c5();
  std::string line, want;
  // The comma makes both appends the body of the loop. The line grows to 4000 * 9 = 36000
  // characters and is expected back as 4000 * 7 = 28000.
  for (int i = 0; i < 4000; i++) line += "abc [C5] ", want += "abc =C ";
  EXPECT_EQ(run(*s, *r, line + "\n" + line), want + "\n" + want + "\n");
}

TEST(Preprocess, SagittalCodeFormsByTarget) {
  auto [s, r] = with_c5();
  s->procsag = 1;
  s->denominator = 8;
  // The slash of A/B follows a note and no accidental sign, so it must come through unchanged for
  // both targets.
  const std::string abp = "[C5] ^/168D =/134B, A/B\n";
  // MIDI: fractional accidentals; PostScript: code forms kept, in the signs the font draws.
  EXPECT_EQ(run(*s, *r, abp, 0), "=C ^4/8D _1/8B, A/B\n");
  EXPECT_EQ(run(*s, *r, abp, 1), "=C ^/168D _/134B, A/B\n");
  // Macros are still expanded with Sagittal processing off: the two settings work independently.
  s->procsag = 0;
  EXPECT_EQ(run(*s, *r, abp, 0), "=C ^/168D =/134B, A/B\n");
}

// What output_sagittal_fmt writes.
std::string font_block() { return testing_support::captured(output_sagittal_fmt); }

TEST(Preprocess, FontEmbeddedForPostScriptOnly) {
  auto [s, r] = with_c5();
  s->procsag = 1;
  s->embed_sagittal_fmt = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(*s, *r, "[C5]\n", 1), font_block() + "=C\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "EMBEDDING SAGITTAL TYPE 3 FONT\n");
  // Never for MIDI, nor without Sagittal processing or without the request.
  for (auto [procsag, target] : {std::pair{1, 0}, std::pair{0, 1}}) {
    s->procsag = procsag;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(*s, *r, "[C5]\n", target), "=C\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  s->procsag = 1;
  s->embed_sagittal_fmt = 0;
  EXPECT_EQ(run(*s, *r, "[C5]\n", 1), "=C\n");
}

TEST(Preprocess, MaqamFontForPostScriptOnly) {
  auto [s, r] = with_c5();
  s->embed_maqam_fmt = 1;
  const std::string font = testing_support::captured(output_maqam_fmt);
  EXPECT_EQ(run(*s, *r, "[C5]\n", 1), font + "=C\n");
  EXPECT_EQ(run(*s, *r, "[C5]\n", 0), "=C\n");
  // Before the Sagittal font when both are asked for.
  s->procsag = 1;
  s->embed_sagittal_fmt = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(*s, *r, "[C5]\n", 1), font + font_block() + "=C\n");
  // The text is dropped, but the call is needed: googletest allows one stderr capture at a time.
  testing::internal::GetCapturedStderr();
  s->embed_maqam_fmt = 0;
  s->embed_sagittal_fmt = 0;
  EXPECT_EQ(run(*s, *r, "[C5]\n", 1), "=C\n");
}

TEST(Preprocess, ChangesStyleDropsSignsTheReaderCarriesForPostScriptOnly) {
  auto [s, r] = with_c5();
  s->showacc = AccidStyle::changes;
  const std::string abp = "X:1\nK:G\n[C5] ^F =F ^F ^F |\n";
  // K:G already sharpens F, so the first ^F loses its sign. =F departs from the key and the next
  // ^F cancels that natural, so both keep theirs; the last ^F repeats what is in force and becomes
  // F. The =C made from the macro is reduced too.
  EXPECT_EQ(run(*s, *r, abp, 1), "X:1\nK:G\nC F =F ^F F |\n");
  EXPECT_EQ(run(*s, *r, abp, 0), "X:1\nK:G\n=C ^F =F ^F ^F |\n");
}

TEST(Preprocess, SagittalFontFormatLine) {
  auto [s, r] = with_c5();
  s->procsag = 1;
  s->embed_sagittal_fmt = 1;
  const std::string abp = "%%format sagittal.fmt\n[C5]\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      run(*s, *r, abp, 1),
      font_block() + "% (tonvelt) The Sagittal font is embedded above: %%format sagittal.fmt left out\n=C\n");
  testing::internal::GetCapturedStderr();
  // Without the font, in a folder without the file, the cure is said once.
  s->embed_sagittal_fmt = 0;
  // A writable array, since mkdtemp puts the name it chose over the X's in place.
  char folder[] = "/tmp/tonvelt-fmt-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // With a null buffer getcwd allocates the path, which is freed at the end of the test.
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder), 0);
  testing::internal::CaptureStderr();
  const std::string text = "%%format sagittal.fmt\n=C\n";
  // The input holds the format line twice, while the warning is expected once.
  EXPECT_EQ(run(*s, *r, abp + abp + "^/168C\n", 1), text + text + "^/168C\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nWARNING: The text reads the Sagittal font with %%format sagittal.fmt, and this folder holds\n"
            "         no sagittal.fmt: abcm2ps will fail to read it. Embed the font with -e (or use -E), or\n"
            "         typeset with abcm2ps -D PREFIX/share/tonvelt, the folder the font is installed in\n"
            "         (PREFIX is /usr/local unless the installation chose another).\n\n");
  // Where the folder holds the file, nothing is said.
  FILE* fmt = std::fopen("sagittal.fmt", "w");
  std::fclose(fmt);
  testing::internal::CaptureStderr();
  run(*s, *r, abp + "^/168C\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The file has to go first, as rmdir removes only an empty folder.
  std::remove("sagittal.fmt");
  EXPECT_EQ(chdir(here), 0);
  std::free(here);
  rmdir(folder);
}

TEST(Preprocess, MaqamFontLeavesOutTheSagittalFormatLineWhereNoSagittalIsWritten) {
  auto [s, r] = with_c5();
  s->embed_maqam_fmt = 1;
  const std::string font = testing_support::captured(output_maqam_fmt);
  const std::string abp = "%%format sagittal.fmt\n[C5]\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      run(*s, *r, abp, 1),
      font + "% (tonvelt) The font Maqam above draws the accidentals: %%format sagittal.fmt left out\n=C\n");
  // Kept for MIDI, and where Sagittal notation is written for PostScript, which the file draws.
  EXPECT_EQ(run(*s, *r, abp, 0), "%%format sagittal.fmt\n=C\n");
  s->replace_sagittal = 1;
  EXPECT_EQ(run(*s, *r, abp, 1), font + "%%format sagittal.fmt\n=C\n");
  // Switched off again so that procsag alone is what keeps the format line in the next run.
  s->replace_sagittal = 0;
  s->procsag = 1;
  EXPECT_EQ(run(*s, *r, abp, 1), font + "%%format sagittal.fmt\n=C\n");
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tnv
