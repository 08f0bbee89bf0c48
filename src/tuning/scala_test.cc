/*
 * Feeds Scala texts to the reader from memory and checks the pitches stored in scale, the period
 * left in sclmodulo, the returned count and the exact text on stderr. An empty err is as much a
 * requirement as a warning, since it shows that a skipped line or a full scale went without
 * complaint. The last test goes through the overload that opens a path itself.
 */
#include "tuning/scala.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "common/fatal.h"

namespace tnv {
namespace {

TEST(Scl2Cents, PitchValueForms) {
  // A point makes the value cents, so "2." is 2 cents while "2" is the ratio 2/1, 1200 cents.
  const std::pair<const char*, double> cases[] = {{"3/2", 701.9550008653874},
                                                  {"2", 1200},
                                                  {"100.0", 100},
                                                  {"2.", 2},
                                                  {"-13.5", -13.5},
                                                  {"1/1", 0},
                                                  {"9/8", 203.91000173077484},
                                                  {"  5/4", 386.3137138648348}};
  for (auto [text, cents] : cases) EXPECT_NEAR(scl2cents(text), cents, 1e-9) << text;
  // Text without a number leaves the ratio at 0/1, and the logarithm of 0 is infinite.
  EXPECT_TRUE(std::isinf(scl2cents("abc")));
}

class ScalaFile : public ::testing::Test {
 protected:
  void SetUp() override { s = std::make_unique<Settings>(); }
  // Reads a Scala text as the file "t.scl"; the messages go to err.
  int read(const std::string& text) {
    // The stream reads straight from the buffer of text, which must outlive it; mode "r" never
    // writes there, so casting away const does no harm.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    // A FatalError thrown here leaves the stderr capture running, and the caller has to end it.
    const int n = readscalafile(*s, in, "t.scl");
    err = testing::internal::GetCapturedStderr();
    std::fclose(in);
    return n;
  }
  double at(int i) const { return s->scale[static_cast<size_t>(i)]; }
  std::unique_ptr<Settings> s;
  std::string err;
};

TEST_F(ScalaFile, CommentsDescriptionCountAndPitches) {
  // The 3 is taken as the count because it has neither point nor slash and no count is known yet.
  // The last pitch, 2/1, also becomes the period.
  EXPECT_EQ(read("! t.scl\nA just major third\n 3\n!\n 9/8\n 5/4 major third\n 2/1\n"), 3);
  EXPECT_EQ(at(0), 0.0);
  EXPECT_NEAR(at(1), 203.910, 0.001);
  EXPECT_NEAR(at(2), 386.314, 0.001);
  EXPECT_DOUBLE_EQ(s->sclmodulo, 1200);
  EXPECT_EQ(err, "");
}

TEST_F(ScalaFile, LineEndsAndAnEmptyDescription) {
  // The empty second line serves as the description. A lone carriage return ends a line too, and
  // the last line needs no ending.
  EXPECT_EQ(read("!c\r\n\r\n2\r\n100.0\r1200.0"), 2);
  EXPECT_EQ(at(1), 100.0);
  EXPECT_EQ(s->sclmodulo, 1200.0);
  EXPECT_EQ(err, "");
}

TEST_F(ScalaFile, OnlyTheFirstNumberIsTheCount) {
  EXPECT_EQ(read("d\n0\n12\n2\n"), 1);  // a count of 0 is not kept; 2 is the ratio 2/1
  EXPECT_DOUBLE_EQ(s->sclmodulo, 1200);
  EXPECT_EQ(err,
            "\nWARNING: readscalafile(): Wrong number of pitches in \"t.scl\"\n"
            "         Number of pitches:  Declared: 12  Found: 1\n\n");
}

TEST_F(ScalaFile, SkippedLines) {
  // A space before "!" makes no comment; words that are no number, blank lines and 3/0 are skipped.
  EXPECT_EQ(read(" ! description\n4\n ! not a comment\n\n  \nx\n3/0\n100.\n200.\n300.\n2/1\n"), 4);
  EXPECT_EQ(at(1), 100.0);
  EXPECT_EQ(at(3), 300.0);
  EXPECT_DOUBLE_EQ(s->sclmodulo, 1200);
  EXPECT_EQ(err, "");
}

TEST_F(ScalaFile, NonFinitePitchesAreSkippedWithAWarning) {
  // The logarithm of 0/5 is infinite, that of -3/2 is not a number, and 1e999. overflows. They
  // take no degree, so the two pitches left match the declared 2, but their lines still count in
  // the messages.
  EXPECT_EQ(read("d\n2\n0/5\n-3/2\n1e999.\n3/2\n2/1\n"), 2);
  EXPECT_NEAR(at(1), 701.955, 0.001);
  EXPECT_EQ(
      err,
      "\nWARNING: readscalafile(): Pitch `0/5' is not a finite interval in \"t.scl\", line 3: skipped\n\n"
      "\nWARNING: readscalafile(): Pitch `-3/2' is not a finite interval in \"t.scl\", line 4: skipped\n\n"
      "\nWARNING: readscalafile(): Pitch `1e999.' is not a finite interval in \"t.scl\", line 5: "
      "skipped\n\n");
}

TEST_F(ScalaFile, MorePitchesThanDeclaredAreReadAndWarnedOf) {
  // The declared count is merely compared, never used as a limit, so the period comes from the
  // third pitch.
  EXPECT_EQ(read("d\n2\n100.0\n200.0\n2/1\n"), 3);
  EXPECT_EQ(s->sclmodulo, 1200.0);
  EXPECT_EQ(err,
            "\nWARNING: readscalafile(): Wrong number of pitches in \"t.scl\"\n"
            "         Number of pitches:  Declared: 2  Found: 3\n\n");
}

TEST_F(ScalaFile, APeriodBelowUnisonEndsTheRun) {
  // Pitches below degree 0 may stand anywhere but last: the last pitch is the period.
  EXPECT_EQ(read("d\n3\n-100.0\n1/2\n2/1\n"), 3);
  try {
    read("d\n2\n100.0\n\n-1200.0 the period\n");
    ADD_FAILURE() << "a period below unison was taken";
  } catch (const FatalError& e) {
    // The exception left read() before it could end its capture, so it is ended here.
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.status(), -1);
    EXPECT_STREQ(
        e.what(),
        "\nERROR: Invalid pitch value `-1200.0' in \"t.scl\", line 5: the period (the last pitch) is "
        "below unison\n\n");
  }
}

TEST_F(ScalaFile, TooManyPitchesAndNone) {
  std::string text = "d\n1300\n";
  for (int i = 1; i <= 1300; i++) text += std::to_string(i) + ".0\n";
  // The scale has room for degrees 1 to 1199. The 1200th pitch stops the reading, and the last one
  // stored, 1199.0, is taken as the period.
  EXPECT_EQ(read(text), 1199);
  EXPECT_EQ(at(1199), 1199.0);
  EXPECT_EQ(s->sclmodulo, 1199.0);
  EXPECT_EQ(err,
            "\nERROR: Scala file has too many pitches.\n\n"
            "\nWARNING: readscalafile(): Wrong number of pitches in \"t.scl\"\n"
            "         Number of pitches:  Declared: 1300  Found: 1199\n\n");
  // Exactly as many pitches as fit, followed by more lines that are no pitches: complete, no message.
  text = "d\n1199\n";
  for (int i = 1; i <= 1199; i++) text += std::to_string(i) + ".0\n";
  EXPECT_EQ(read(text + "\n! the end\nno pitch here\n"), 1199);
  EXPECT_EQ(s->sclmodulo, 1199.0);
  EXPECT_EQ(err, "");
  // Zero found equals zero declared, so there is no warning. The period is then scale[0], which is
  // reset to 0 at the start of each reading and hides the pitches of the previous one.
  EXPECT_EQ(read("only a description\n"), 0);
  EXPECT_EQ(s->sclmodulo, 0.0);
  EXPECT_EQ(err, "");
}

TEST_F(ScalaFile, LongLinesAreReadWhole) {
  EXPECT_EQ(read("d\n1\n" + std::string(20000, ' ') + "3/2 " + std::string(20000, 'x') + "\n"), 1);
  EXPECT_NEAR(s->sclmodulo, 701.955, 0.001);
}

TEST_F(ScalaFile, UnreadableFileEndsTheRunWithStatusOne) {
  try {
    readscalafile(*s, "/nonexistent/dir/x.scl");
    ADD_FAILURE();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.status(), 1);
    EXPECT_STREQ(e.what(),
                 "\nERROR: CANNOT OPEN SCALA FILE `/nonexistent/dir/x.scl': No such file or directory\n\n");
  }
}

}  // namespace
}  // namespace tnv
