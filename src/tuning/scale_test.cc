/*
 * Drives prepare() with option lines, directly set fields and Scala files, and checks the scale,
 * ranges, base frequency and modes it settles. Settings hold the input and the result, while
 * RunState holds the option reader and the memo of the scale as it was before rotation by key.
 * Many tests call prepare() repeatedly on the same pair, because a second run must neither rotate
 * the scale again nor read an unchanged file again. A scale written by set_meantone or
 * set_pythagorean needs that same memo, so that the kept one is dropped.
 */
#include "tuning/scale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/fatal.h"
#include "options/options.h"
#include "options/prepare.h"
#include "tuning/interval.h"

namespace tnv {
namespace {

// Chain of pure fifths from three below degree 0 to eight above, folded into one octave. Degree 3
// is three fifths down, -2105.865 + 2400 = 294.135; degree 8 is eight up, 5615.640 - 4800 =
// 815.640.
const double k_pythagorean[12] = {0,       113.685, 203.910, 294.135, 407.820, 498.045,
                                  611.730, 701.955, 815.640, 905.865, 996.090, 1109.775};

class Scale : public ::testing::Test {
 protected:
  void SetUp() override {
    s = std::make_unique<Settings>();
    r = std::make_unique<RunState>();
  }
  // ASSERT_EQ returns from this helper alone, so after a rejected line the test goes on with the
  // failure recorded.
  void apply(std::string line) { ASSERT_EQ(get_option(*s, r->reader, line), 1) << line; }
  // The fatal message of a prepare() that must end the run with status -1.
  std::string refused() {
    try {
      prepare(*s, *r);
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1);
      return e.what();
    }
    // Returned instead of a message, so that the caller's comparison fails and shows why.
    return "prepare() went on";
  }
  std::string prepare_stderr() {
    testing::internal::CaptureStderr();
    prepare(*s, *r);
    return testing::internal::GetCapturedStderr();
  }
  std::unique_ptr<Settings> s;
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

TEST_F(Scale, EqualTemperaments) {
  apply("equaltemp: 31");
  prepare(*s, *r);
  EXPECT_EQ(s->modulo, 31);
  // Preparation turns the scale into a computed one, k_scl_computed, whatever option asked for it.
  EXPECT_EQ(s->scl, 10000);
  EXPECT_NEAR(s->scale[1], 38.709677, 1e-6);
  EXPECT_DOUBLE_EQ(s->scale[30], 30 * (1200.0 / 31));
  apply("equaltemp: 19 3/1");
  prepare(*s, *r);
  // The period 3/1 is 1901.955 cents, here cut into 19 equal steps of about 100.1.
  EXPECT_NEAR(s->scale[1], 1901.955 / 19, 1e-3);
  EXPECT_NEAR(s->sclmodulo, 1901.955, 1e-3);
}

TEST_F(Scale, LinearTemperamentOffsets) {
  apply("lineartemp: 12 2/1 3/2 3");
  prepare(*s, *r);
  for (int i = 0; i < 12; i++) EXPECT_NEAR(s->scale[static_cast<size_t>(i)], k_pythagorean[i], 0.001) << i;
  // Without an offset, with 0 or a negative one, the chain starts at degree 0.
  for (const char* line :
       {"lineartemp: 12 2/1 3/2", "lineartemp: 12 2/1 3/2 0", "lineartemp: 12 2/1 3/2 -2"}) {
    // Fresh settings for each line keep an offset from an earlier line out of the result.
    auto t = std::make_unique<Settings>();
    auto u = std::make_unique<RunState>();
    std::string text = line;
    get_option(*t, u->reader, text);
    prepare(*t, *u);
    double chain[12];
    lineartempc(12, 1200, interv2cents(1.5), 0, chain);
    for (int i = 0; i < 12; i++) EXPECT_DOUBLE_EQ(t->scale[static_cast<size_t>(i)], chain[i]) << line;
  }
}

TEST_F(Scale, KeyRotatesABuiltScaleOnce) {
  apply("lineartemp: 12 2/1 3/2 3");
  apply("key: 2");
  prepare(*s, *r);
  prepare(*s, *r);
  EXPECT_EQ(s->scale[0], 0.0);
  // New degree i is old degree i + 2 less old degree 2: 294.135 - 203.910 = 90.225. Degrees 10 and
  // 11 wrap round and gain a period of 1200.
  EXPECT_NEAR(s->scale[1], 90.225, 0.001);
  EXPECT_NEAR(s->scale[9], 1109.775 - 203.910, 0.001);
  EXPECT_NEAR(s->scale[10], 1200 - 203.910, 0.001);
  apply("key: -1");
  prepare(*s, *r);
  // The key is folded into 0..11 and applied to the scale as built: 0 + 1200 - 1109.775 = 90.225
  // for degree 1.
  EXPECT_EQ(s->keymodulation, 11);
  EXPECT_NEAR(s->scale[1], 90.225, 0.001);  // degree 0 is the old degree 11
  EXPECT_NEAR(s->scale[2], 203.910, 0.001);
}

TEST_F(Scale, KeyOnEqualTemperamentChangesNothing) {
  apply("equaltemp: 12");
  apply("key: 2");
  prepare(*s, *r);
  for (int i = 0; i < 12; i++) EXPECT_NEAR(s->scale[static_cast<size_t>(i)], 100.0 * i, 1e-9) << i;
}

TEST_F(Scale, KeyRotatesAScaleFromElsewhereOnce) {
  set_meantone(*s, r->memo);
  apply("key: 1");
  for (int run = 0; run < 3; run++) prepare(*s, *r);
  // Each value is the meantone degree above less 86, such as 196 - 86 = 110; the last wraps, 0 +
  // 1200 - 86 = 1114. A second rotation by the next runs would change them.
  const double expect[12] = {0, 110, 220, 306, 416, 502, 612, 698, 808, 918, 1004, 1114};
  for (int i = 0; i < 12; i++) EXPECT_DOUBLE_EQ(s->scale[static_cast<size_t>(i)], expect[i]) << i;
  // A later key: rotates the scale as written, not the rotated one.
  apply("key: 0");
  prepare(*s, *r);
  EXPECT_DOUBLE_EQ(s->scale[1], 86);
  // A scale installed afresh replaces the kept one.
  set_pythagorean(*s, r->memo);
  prepare(*s, *r);
  EXPECT_NEAR(s->scale[1], 113.685, 0.001);
}

TEST_F(Scale, KeyFoldsAPitchOnePeriodAboveTheKeyDegree) {
  // Degree 1 lies exactly one period above the key degree 2: it becomes the new degree 0's unison.
  s->modulo = 3;
  s->sclmodulo = 1200.0;
  s->scl = 0;
  s->scale[0] = 0.0, s->scale[1] = 1100.0, s->scale[2] = -100.0;
  apply("key: 2");
  prepare(*s, *r);
  // Taking -100 as the new unison, old degree 0 gives 100, and old degree 1 gives 1100 + 100 =
  // 1200, a full period, which folds to 0.
  EXPECT_DOUBLE_EQ(s->scale[0], 0.0);
  EXPECT_DOUBLE_EQ(s->scale[1], 100.0);
  EXPECT_DOUBLE_EQ(s->scale[2], 0.0);
}

TEST_F(Scale, DefaultScales) {
  set_meantone(*s, r->memo);
  EXPECT_EQ(s->modulo, 12);
  EXPECT_EQ(s->scl, 10000);
  EXPECT_EQ(s->scale[11], 1090.0);
  set_pythagorean(*s, r->memo);
  for (int i = 0; i < 12; i++) EXPECT_NEAR(s->scale[static_cast<size_t>(i)], k_pythagorean[i], 0.001) << i;
}

TEST_F(Scale, Ranges) {
  set_meantone(*s, r->memo);
  prepare(*s, *r);
  EXPECT_EQ(s->amin, 0);
  EXPECT_EQ(s->amax, 127);
  apply("centre: 61");
  apply("range: -2 2");
  apply("diatonic: 1");
  prepare(*s, *r);
  // With diatonic set the centre moves from 61 to the natural 62, and the range counts naturals:
  // two down are 60 and 59, two up are 64 and 65.
  EXPECT_EQ(s->centro, 62);
  EXPECT_EQ(s->amin, 59);
  EXPECT_EQ(s->amax, 65);
  s->ambito = {-8, 15};  // a whole octave and more, signs ignored
  prepare(*s, *r);
  // Seven naturals make an octave, so 8 down is 62 - 12 - 2 = 48 and 15 up is 62 + 24 + 2 = 88.
  EXPECT_EQ(s->amin, 48);
  EXPECT_EQ(s->amax, 88);
  s->ambito = {2147483647, -2147483647 - 1};
  prepare(*s, *r);
  // At 12 semitones for 7 steps, these extents exceed an int. The ends must stay near the limits
  // on their own side rather than wrap round.
  EXPECT_LT(s->amin, -2000000000);
  EXPECT_GT(s->amax, 2000000000);
}

TEST_F(Scale, BaseFrequencyAtAnyDegree) {
  apply("equaltemp: 12");
  apply("basefreq: 440 9");
  prepare(*s, *r);
  EXPECT_NEAR(s->basefreq, 261.6255653005986, 1e-9);
  EXPECT_EQ(s->basepitch, 0);
  apply("basefreq: 440 21");
  prepare(*s, *r);
  // The first run left basepitch at 0, so this line starts afresh: degree 21 is 1.75 octaves up,
  // and 440 / 2^1.75 = 130.81.
  EXPECT_NEAR(s->basefreq, 130.8127826502993, 1e-9);
  // About 8.3 million octaves overflow the frequency ratio to infinity, and the base frequency
  // divided by it would be 0.
  apply("basefreq: 440 100000000");
  EXPECT_EQ(refused(), "\nERROR: Bad `basefreq:' degree 100000000\n\n");
}

TEST_F(Scale, Refusals) {
  set_meantone(*s, r->memo);
  s->sclmodulo = 0.0;
  EXPECT_EQ(refused(), "\nERROR: prepare(): Cannot continue: sclmodulo==0.0 (1/1)\n\n");
  // A period whose ratio is 1/1 in double precision (below about 1.9e-13 cents) is no period.
  for (double tiny : {4.9e-324, -1e-300, 1e-13, 1.9e-13}) {
    s->sclmodulo = tiny;
    EXPECT_EQ(
        refused(),
        format("\nERROR: prepare(): Cannot continue: period of %g cents too small (ratio 1/1)\n\n", tiny));
  }
  // Just wide enough: 2^(2e-13/1200) is about 1 + 1.155e-16, more than half the gap of 2.22e-16 to
  // the next double, so it rounds above 1. With 1.9e-13 it is about 1 + 1.097e-16 and rounds to 1.
  s->sclmodulo = 2e-13;
  prepare(*s, *r);
  // A period wider than the 124 octaves of ABC notes (1e300/1 is 1.2 million cents) is refused as such,
  // not later as a range too wide for its octave marks.
  apply("sclmod: 1e300/1");
  EXPECT_EQ(refused(),
            "\nERROR: prepare(): Cannot continue: period of 1.19589e+06 cents too large (more than 148800 "
            "cents)\n\n");
  // 124 octaves of 1200 cents; the limit itself is still accepted.
  s->sclmodulo = 148800.0;
  prepare(*s, *r);
  // A valid period again, so that the size is what gets refused.
  s->sclmodulo = 1200.0;
  s->modulo = 0;
  EXPECT_EQ(refused(), "\nERROR: prepare(): Cannot continue: modulo<=0\n\n");
  s->modulo = 1201;
  EXPECT_EQ(refused(), "\nERROR: prepare(): Cannot continue: modulo>1200 (MAX_SCALE_SIZE)\n\n");
}

TEST_F(Scale, ModesSettle) {
  s->modulo = 12;
  s->outputmode = OutputMode::microtonal;
  s->microtonal = 1;
  s->replace = 3;
  prepare(*s, *r);
  EXPECT_EQ(s->outputmode, OutputMode::chromatic);
  EXPECT_EQ(s->microtonal, 0);
  // Outside replacement mode the replace value is reset to -1; in replacement mode, below, the 2
  // survives.
  EXPECT_EQ(s->replace, -1);
  s->outputmode = OutputMode::replacement;
  s->replace = 2;
  prepare(*s, *r);
  EXPECT_EQ(s->replace, 2);
  EXPECT_EQ(s->centro, 0);  // replacement without a scale counts from 0
}

TEST_F(Scale, SagittalFontNeedsPostScript) {
  set_meantone(*s, r->memo);
  s->embed_sagittal_fmt = 1;
  s->procsag = 1;
  EXPECT_EQ(prepare_stderr(),
            "WARNING: Option `-e' only works when preprocessing Sagittal for PostScript (-P).\n");
  EXPECT_EQ(s->embed_sagittal_fmt, 0);
  // Set again before each run, because the preceding prepare() cleared it.
  s->embed_sagittal_fmt = 1;
  s->easysag = 1;
  EXPECT_EQ(prepare_stderr(), "");
  // With easysag the option is dropped as well, but silently.
  EXPECT_EQ(s->embed_sagittal_fmt, 0);
  s->embed_sagittal_fmt = 1;
  s->processfor = Target::postscript;
  prepare(*s, *r);
  EXPECT_EQ(s->embed_sagittal_fmt, 1);
}

TEST_F(Scale, OutputMustNotBeAnInput) {
  char dir[] = "/tmp/scaletestXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string abp = std::string(dir) + "/song.abp";
  std::FILE* f = std::fopen(abp.c_str(), "w");
  std::fclose(f);
  set_meantone(*s, r->memo);
  s->outputtofile = 1;
  s->inputabpfile = 1;
  s->abpfile = abp;
  // Spells the same existing file in another way, through "..", the folder's own name and ".", so
  // comparing the texts would miss it. substr(5) cuts off "/tmp/".
  s->outfile = std::string(dir) + "/../" + (std::string(dir).substr(5)) + "/./song.abp";
  const std::string message =
      "\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `" + std::string(s->outfile.view()) + "'\n\n";
  EXPECT_EQ(refused(), message);
  s->inputabpfile = 0;
  s->abpfile = "";
  s->inputfromfile = 1;
  s->infile = abp;
  EXPECT_EQ(refused(), message);
  // The earlier input must stop matching first, or the refusal would prove nothing about the Scala
  // file.
  s->infile = "-";
  s->inputscala = 1;
  s->scala_input_file = abp;
  EXPECT_EQ(refused(), message);
  // Names that do not exist yet are compared as written.
  s->inputscala = 0;
  s->inputabpfile = 1;
  s->abpfile = "nowhere.abp";
  s->outfile = "nowhere.abp";
  EXPECT_EQ(refused(), "\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `nowhere.abp'\n\n");
  s->outfile = "elsewhere.abc";
  prepare(*s, *r);
  std::remove(abp.c_str());
  rmdir(dir);
}

TEST_F(Scale, InspectPrintsTheScale) {
  apply("equaltemp: 4");
  s->inspect = 1;
  // The unison is left out and the period closes the list, the order in which a Scala file gives
  // its pitches.
  EXPECT_EQ(prepare_stderr(), "\nSCALE DATA (size=4):\n\n   300.000\n   600.000\n   900.000\n  1200.000\n\n");
}

TEST_F(Scale, ReplaysTheBlockOfTheTarget) {
  apply("FOR_PS: BEGIN");
  apply("equaltemp: 19");
  // Accepted for now, since lines inside a block are kept unchecked until the block is replayed.
  apply("nonsense here");
  apply("FOR_PS: END");
  set_meantone(*s, r->memo);
  prepare(*s, *r);
  EXPECT_EQ(s->modulo, 12);
  s->processfor = Target::postscript;
  // A bad line in a replayed block is reported without ending the run, and the temperament from
  // the same block still takes effect.
  EXPECT_EQ(prepare_stderr(), "\nERROR: invalid option nonsense here in `FOR_PS:' block\n\n");
  EXPECT_EQ(s->modulo, 19);
  EXPECT_NEAR(s->scale[1], 1200.0 / 19, 1e-9);
}

// A Scala file in a fresh folder, removed at the end of the test.
class ScalaScale : public Scale {
 protected:
  void SetUp() override {
    Scale::SetUp();
    // mkdtemp writes the real name over the X's, so dir has to be a writable array.
    ASSERT_NE(mkdtemp(dir), nullptr);
    path = std::string(dir) + "/t.scl";
  }
  void TearDown() override {
    // The file goes first, as rmdir removes just an empty folder.
    std::remove(path.c_str());
    rmdir(dir);
  }
  void write(const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
  }
  char dir[32] = "/tmp/scalascaleXXXXXX";
  std::string path;
};

TEST_F(ScalaScale, TheFileWinsOverATemperament) {
  write("d\n3\n9/8\n5/4\n2/1\n");
  apply("equaltemp: 31");
  apply("inputscl: " + path);
  // Without a forced size, modulo follows the number of pitches in the file.
  s->force_modulo = 0;
  prepare(*s, *r);
  EXPECT_EQ(s->modulo, 3);
  EXPECT_NEAR(s->scale[1], 203.910, 0.001);
  EXPECT_DOUBLE_EQ(s->sclmodulo, 1200);
  EXPECT_EQ(s->scl, 10000);
  apply("size: 5");  // a forced size stays
  prepare(*s, *r);
  EXPECT_EQ(s->modulo, 5);
}

TEST_F(ScalaScale, ReadAgainOnlyWhenASettingChanged) {
  // Declares 4 pitches but holds 3, so every reading of the file prints a warning. That makes
  // stderr show whether prepare() opened it again.
  write("d\n4\n9/8\n5/4\n2/1\n");
  set_meantone(*s, r->memo);
  apply("inputscl: " + path);
  apply("key: 1");
  const std::string warning = "\nWARNING: readscalafile(): Wrong number of pitches in \"" + path +
                              "\"\n         Number of pitches:  Declared: 4  Found: 3\n\n";
  EXPECT_EQ(prepare_stderr(), warning);
  // Nothing changed since the last run, so silence means the kept scale was used.
  EXPECT_EQ(prepare_stderr(), "");
  EXPECT_EQ(prepare_stderr(), "");
  EXPECT_NEAR(s->scale[1], 386.314 - 203.910, 0.001);  // rotated once
  EXPECT_NEAR(s->scale[2], 1200 - 203.910, 0.001);
  apply("sclmod: 3/1");  // the file sets the period again
  EXPECT_EQ(prepare_stderr(), warning);
  EXPECT_DOUBLE_EQ(s->sclmodulo, 1200);
  EXPECT_NEAR(s->scale[1], 386.314 - 203.910, 0.001);
}

TEST_F(ScalaScale, ABlockReplayingTheSameSettingsRebuildsNothing) {
  write("d\n4\n9/8\n5/4\n2/1\n");
  set_meantone(*s, r->memo);
  apply("FOR_MIDI: BEGIN");
  apply("inputscl: " + path);
  // Each prepare() replays this line and sets the key back to -1 after the run before folded it to
  // 2 (-1 + 3). That must not pass for a changed setting.
  apply("key: -1");
  apply("FOR_MIDI: END");
  EXPECT_NE(prepare_stderr(), "");
  EXPECT_EQ(prepare_stderr(), "");
  EXPECT_EQ(s->keymodulation, 2);
  // Old degree 0 one period up, less old degree 2, the new unison.
  EXPECT_NEAR(s->scale[1], 1200 - 386.314, 0.001);
}

TEST_F(ScalaScale, AFileWithoutPitchesEndsTheRun) {
  write("d\n0\n");
  set_meantone(*s, r->memo);
  apply("inputscl: " + path);
  testing::internal::CaptureStderr();
  // A modulo of 0 set beforehand meets prepare()'s own check, as in Refusals. Here the 0 comes
  // from the file during preparation, and pitch2freq is the one to refuse it.
  EXPECT_EQ(refused(), "\nERROR: pitch2freq() => modulo==0\n\n");
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tnv
