/*
 * Checks the accidental codes, the alias lines and the eighth-tone glyphs against exact text,
 * column padding included. Each test sets the denominators, stores numerators through
 * storenumerator and compares what print_ps_accid writes. Messages on standard error are captured
 * separately, so a test can pin both the lines and the complaints of one call.
 */
#include "output/psaccid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/capture_for_tests.h"
#include "tuning/pitch.h"

namespace tnv {
namespace {

// Every test starts from fresh settings and an empty numerator table, so nothing stored by one
// test reaches another.
class PsAccid : public ::testing::Test {
 protected:
  void SetUp() override {
    s = std::make_unique<Settings>();
    r = std::make_unique<RunState>();
  }
  // The lines print_ps_accid writes, with their count.
  std::string lines(int* count = nullptr) {
    int n = 0;
    const std::string text =
        testing_support::captured([&](FILE* out) { n = print_ps_accid(*s, r->fractions, out); });
    if (count) *count = n;
    return text;
  }
  std::unique_ptr<Settings> s;
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

// True means the numerator was already there. Sign counts, so 5 and -5 are two entries. A full
// table reports a new value and returns false, yet still recognises one it holds.
TEST_F(PsAccid, NumeratorsAreKeptOnce) {
  EXPECT_FALSE(storenumerator(r->fractions, 5));
  EXPECT_TRUE(storenumerator(r->fractions, 5));
  EXPECT_FALSE(storenumerator(r->fractions, -5));
  EXPECT_EQ(r->fractions.nnumerators, 2);
  // Two entries are present, so 100 to 609 fill the remaining 510 places.
  for (int v = 100; r->fractions.nnumerators < 512; v++) storenumerator(r->fractions, v);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(storenumerator(r->fractions, 99999));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nERROR: (512) NUMERATORS BUFFER OVERFULL IN storenumerator()\n\n");
  EXPECT_EQ(r->fractions.nnumerators, 512);
  EXPECT_TRUE(storenumerator(r->fractions, -5));
}

// 2/4 and 1/2 are equal in value but differ in code (259 and 1): the code depends on the terms as
// written.
TEST_F(PsAccid, Codes) {
  const int cases[][3] = {{1, 2, 1},   {1, 4, 3}, {2, 4, 259},      {3, 4, 515},
                          {4, 4, 771}, {1, 1, 0}, {100, 256, 25599}};
  for (auto& c : cases) EXPECT_EQ(microval(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST_F(PsAccid, AliasLinesInTheirColumns) {
  s->denominator = 256;
  s->abcm2ps_den = 4;
  // The last expression comes to 1. With 5 it covers fractions that round to zero quarters and are
  // drawn as nt0, while 256 covers the whole semitone, shown without a fraction.
  for (int v : {100, -64, 256, 5, 64 * 4 / 4 * 0 + 1}) storenumerator(r->fractions, v);
  int count = 0;
  EXPECT_EQ(lines(&count),
            "%%postscript /sh25599 /sh1     load ! %    ^100/256  -->  ^1/2\n"
            "%%postscript /ft16383 /ft3     load ! %     _64/256  -->  _1/4\n"
            "%%postscript /sh65535 /sh0     load ! %    ^256/256  -->  ^\n"
            "%%postscript /sh1279  /nt0     load ! %      ^5/256  -->  =\n"
            "%%postscript /sh255   /nt0     load ! %      ^1/256  -->  =\n");
  EXPECT_EQ(count, 5);
}

// With reduction off, 128/256 stays 2/4 (code 259) and 250/256, at 3.9 quarters, becomes 4/4 (code
// 771).
TEST_F(PsAccid, NoReduction) {
  s->denominator = 256;
  s->abcm2ps_den = 4;
  s->abcm2ps_reduction = 0;
  storenumerator(r->fractions, 128);
  storenumerator(r->fractions, -250);
  EXPECT_EQ(lines(),
            "%%postscript /sh32767 /sh259   load ! %    ^128/256  -->  ^2/4\n"
            "%%postscript /ft63999 /ft771   load ! %    _250/256  -->  _4/4\n");
}

// Fine and coarse fraction are both 3/4, code 515, so an alias would only bind the glyph to
// itself.
TEST_F(PsAccid, SameCodeWritesNothing) {
  s->denominator = 4;
  s->abcm2ps_den = 4;
  s->abcm2ps_reduction = 0;
  storenumerator(r->fractions, 3);
  int count = -1;
  EXPECT_EQ(lines(&count), "");
  EXPECT_EQ(count, 0);
}

// Over a whole semitone 128/256 is exactly one half and rounds up to 1, while 100/256 falls to 0.
// 2048/256 becomes 8/1, code 7 * 256 = 1792, which draws the quantization message; its six-digit
// fine code also overruns the five-column field.
TEST_F(PsAccid, WholeSemitoneDenominatorAndWarnings) {
  // Numerators met over 4096 are written over 256 once the denominator is cut.
  s->denominator = 4096;
  s->abcm2ps_den = 1;
  storenumerator(r->fractions, 128);
  storenumerator(r->fractions, -100);
  storenumerator(r->fractions, 2048);
  testing::internal::CaptureStderr();
  EXPECT_EQ(lines(),
            "%%postscript /sh32767 /sh0     load ! %    ^128/256  -->  ^\n"
            "%%postscript /ft25599 /nt0     load ! %    _100/256  -->  =\n"
            "%%postscript /sh524287 /sh1792  load ! %   ^2048/256  -->  ^\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nERROR: den>256 IN print_ps_accid()\n\n\nERROR: FIXME: print_ps_accid()\n       BAD "
            "QUANTIZATION!!!\n\n");
  EXPECT_EQ(s->denominator, 256);
  s->abcm2ps_den = 12;
  // With the table emptied and the denominator already cut to 256, the warning is the only message
  // left to expect.
  r->fractions.nnumerators = 0;
  testing::internal::CaptureStderr();
  lines();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nWARNING: `abcm2ps:' [ 12 ] in print_ps_accid().\n         User should provide PostScript "
            "accidentals "
            "for abcmp2s.\n\n");
}

// The codes named here are the quarters of microval: 3 is 1/4, 259 is 2/4, 515 is 3/4 and 771 is
// 4/4.
TEST_F(PsAccid, EighthToneGlyphs) {
  EXPECT_EQ(testing_support::captured(output_psacc),
            "%%postscript /up-arrow{M 2 -7 RL -4 0 RL fill}!\n"
            "%%postscript /dn-arrow{gsave T 180 rotate 0 0 up-arrow grestore}!\n"
            "%%postscript /sh3{2 copy nt0 exch 2 sub exch 14.5 add up-arrow}!\n"
            "%%postscript /ft3{2 copy nt0 exch 1.3 add exch 14.5 sub dn-arrow}!\n"
            "%%postscript /sh259/sh1 load !\n"
            "%%postscript /ft259/ft1 load !\n"
            "%%postscript /sh771/sh0 load !\n"
            "%%postscript /ft771/ft0 load !\n"
            "%%postscript /sh515{2 copy sh0 exch 1.2 sub exch 15 sub dn-arrow}!\n"
            "%%postscript /ft515{2 copy ft0 exch 1.8 sub exch 14 add up-arrow}!\n");
}

}  // namespace
}  // namespace tnv
