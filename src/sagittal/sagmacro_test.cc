#include "sagittal/sagmacro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "notation/alias.h"
#include "sagittal/sagpitch.h"
#include "sagittal/sagsnap.h"
#include "settings/settings.h"
#include "tuning/interval.h"
#include "tuning/pitch.h"

namespace tnv {
namespace {

class SagMacroTest : public ::testing::Test {
 protected:
  void SetUp() override { s->denominator = 8; }
  std::string proc(std::string line, int mode) {
    const DegreeName name = [this](std::string& text, int d) { alias(*s, text, d, s->replace); };
    sagittalprocmac(*s, *r, line, mode == 1 ? Target::postscript : Target::midi, name);
    return line;
  }
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

TEST_F(SagMacroTest, PostScriptCodeForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"x [/|\\C5] y", "x ^/168C y"},
      {"[/|\\C6]", "^/168c"},
      {"[/|\\C4]2", "^/168C,2"},
      {"[:/|\\C]", "C"},
      {"[C]", "=C"},  // the natural with its sign; a hidden accidental shows none
      {"[b C]", "_/92C"},
      {"[# C]", "^/196C"},
      {"[bb C][x C]", "_/40C^/248C"},
      {"[|//|C]", "^/144C"},
      {"[\\!D]", "_/134D"},
      {"[bB4]", "_/92B,"},
      {"[C /|\\]", "^/168C"},
      {"[38 C]", "_/38C"},
      // Chords, inline fields and broken references stay as they are.
      {"[K:C]", "[K:C]"},
      {"[CEG]", "[CEG]"},
      {"[C2E2G2]", "[C2E2G2]"},
      {"[Cc] [Ae] [Gb]", "[Cc] [Ae] [Gb]"},
      {"[/|\\C5", "[/|\\C5"},
      {"] [", "] ["},
      {"[[/|\\C]]", "[^/168C]"},
      {"[]", "[]"},
      {"plain text", "plain text"},
      {"=/134B, [/|\\C]", "=/134B, ^/168C"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(proc(in, 1), out) << in;
  s->avoidmixedsag = 0;
  EXPECT_EQ(proc("[b C]", 1), "_/35C");
  EXPECT_EQ(proc("[# C]", 1), "^/196C");
}

TEST_F(SagMacroTest, DelimitersAreTheSettings) {
  // A delimiter may be longer than one character. Square brackets then become ordinary text, and
  // an opening << without its > is copied unchanged.
  s->leftd = "<<";
  s->rightd = ">";
  EXPECT_EQ(proc("[/|\\C] <</|\\C> <<", 1), "[/|\\C] ^/168C <<");
  s->rightd = "";
  EXPECT_EQ(proc("<</|\\C>", 1), "<</|\\C>");
}

TEST_F(SagMacroTest, MidiNotesArePlacedFromTheBasePitch) {
  // 53.273 cents round to 4/8 of a semitone; D sounds at the Sagittal base frequency.
  const double t = 293.6647679 * std::pow(2.0, 50.0 / 1200);
  EXPECT_EQ(proc("[/|\\D]", 0), freq2abc(*s, r->fractions, t));
  EXPECT_EQ(proc("[D]", 0), "=D");
  EXPECT_EQ(proc("[/|\\D6]", 0), freq2abc(*s, r->fractions, 2 * t));
  EXPECT_EQ(proc("[C] [K:C]", 0), "=C [K:C]");
  // A base A at 432 Hz moves every note with it.
  s->sagittal_base = "A";
  s->sagittal_basefreq = 432;
  EXPECT_EQ(proc("[A]", 0), freq2abc(*s, r->fractions, 432));
  EXPECT_EQ(proc("[/|\\A]", 0), freq2abc(*s, r->fractions, 432 * std::pow(2.0, 50.0 / 1200)));
}

TEST_F(SagMacroTest, MidiReplacesConventionalSigns) {
  // Each pair is compared as MIDI text, so the two spellings need to agree only after rounding to
  // 1/8 semitone.
  const std::pair<const char*, const char*> same[] = {
      {"[bb D]", "[\\Y/D]"}, {"[b D]", "[\\!!/D]"}, {"[< D]", "[\\!/D]"},  {"[- D]", "[\\!D]"},
      {"[+ D]", "[/|D]"},    {"[> D]", "[/|\\D]"},  {"[# D]", "[/||\\D]"}, {"[x D]", "[/X\\D]"},
      {"[<b D]", "[68 D]"},  {"[># D]", "[220 D]"},
  };
  for (auto [conventional, sagittal] : same)
    EXPECT_EQ(proc(conventional, 0), proc(sagittal, 0)) << conventional;
}

TEST_F(SagMacroTest, MidiWarnsForSignsWithoutSize) {
  // Capture must start before proc runs and end before the comparison with a plain C, which is
  // what the note falls back to after the warning.
  testing::internal::CaptureStderr();
  const std::string out = proc("[! C]", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: (Non-)Sagittal accidental (code 39) indefined for MIDI: ! C\n");
  EXPECT_EQ(out, proc("[C]", 0));
}

TEST_F(SagMacroTest, MidiSnapsToTheScale) {
  s->modulo = 31;
  equaltempc(31, 1200.0, s->scale.data());
  s->scl = 10000;
  s->sagittal2scale = 1;
  s->outputmode = OutputMode::microtonal;
  s->denominator = 4096;
  // /|\ on D in 31 equal steps: D and 53 cents up lie nearest the step 38.7 cents up.
  const double step = 1200.0 / 31;
  const double d = s->basefreq * std::pow(2.0, 200.0 / 1200);
  const std::string plain = proc("[D]", 0);
  r->sagittal.maxerr = 0;
  const std::string up = proc("[/|\\D]", 0);
  s->scl = -1;
  EXPECT_EQ(proc("[D]", 0), "=D");
  EXPECT_EQ(plain, freq2abc(*s, r->fractions, s->basefreq * std::pow(2.0, 5 * step / 1200)));
  EXPECT_EQ(up, freq2abc(*s, r->fractions, s->basefreq * std::pow(2.0, 7 * step / 1200)));
  EXPECT_NEAR(r->sagittal.maxerr, 7 * step - 1200 * std::log2(d * std::pow(2.0, 53.273 / 1200) / s->basefreq),
              0.2);
}

TEST_F(SagMacroTest, MidiGivesTheKeyOfTheDegreeWhereTheDegreesAreKeys) {
  // In 31 equal steps with the definitions plain MIDI keys (timidity:, snt:), every form of a
  // reference becomes the key of its degree, 60 + d, with no snapping asked for: E (degree 10) as
  // written, natural or hidden, C sharp (degree 2) an octave up, B flat (degree 26) and an octave down.
  s->modulo = 31;
  equaltempc(31, 1200.0, s->scale.data());
  s->scl = 10000;
  s->sagittal_basefreq = s->basefreq * std::pow(2.0, 5.0 / 31);
  s->outputmode = OutputMode::chromatic;
  s->timidity = 1;
  // The Sagittal sharp tempered to 31 equal steps, as prepare has it.
  s->equalt = 1;
  set_temper(*s, r->sagittal.temper);
  EXPECT_EQ(proc("[E5] [eE5] [:eE5] [#C6] [:#C6] [:bB5] [bB4]", 0), "^A ^A ^A =a' =a' =d' =G,");
  // Twelve-tone keys with no table (the easy mode) and tuned definitions keep the tempered note.
  s->timidity = 0;
  EXPECT_NE(proc("[:eE5]", 0), "^A");
  s->timidity = 1;
  s->outputmode = OutputMode::microtonal;
  EXPECT_NE(proc("[:eE5]", 0), "^A");
}

TEST(SagSnap, IndexFindsWhatTheSearchFinds) {
  auto s = std::make_unique<Settings>();
  auto r = std::make_unique<RunState>();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 300; round++) {
    const int m = 1 + static_cast<int>(unit(rng) * (round % 3 == 0 ? 40 : 400));
    s->modulo = m;
    s->sclmodulo = round % 5 == 0 ? 1901.955 : 1200.0;
    for (int i = 0; i < m; i++) s->scale[static_cast<size_t>(i)] = unit(rng) * s->sclmodulo;
    // Some scales are equal temperaments, some have pitches twice or out of order.
    if (round % 4 == 1) equaltempc(m, s->sclmodulo, s->scale.data());
    if (round % 4 == 2 && m > 3) s->scale[2] = s->scale[1];
    if (round % 7 == 3) s->scale[0] = 0;
    s->basefreq = 200 + 100 * unit(rng);
    for (int note = 0; note < 20; note++) {
      double fa = 30 * std::pow(2.0, 8 * unit(rng));
      // Exactly on a degree now and then, so that ties meet.
      if (note % 5 == 0) fa = pitch2freq(*s, static_cast<int>(unit(rng) * 3 * m) - m);
      double c = interv2cents(fa / pitch2freq(*s, 0));
      int p = 0;
      for (; c >= s->sclmodulo; p++) c -= s->sclmodulo;
      for (; c < 0; p--) c += s->sclmodulo;
      const Snap want = nearest_degree_search(*s, fa, p);
      const Snap got = nearest_degree(*s, r->sagittal.sag_scale_index, fa, p);
      ASSERT_EQ(got.degree, want.degree) << round << " " << note;
      ASSERT_EQ(got.freq, want.freq);
    }
  }
}

TEST(SagSnap, TiesGoToTheLaterDegree) {
  auto s = std::make_unique<Settings>();
  auto r = std::make_unique<RunState>();
  s->modulo = 4;
  s->scale = {};
  s->scale[1] = 300;
  s->scale[2] = 300;
  s->scale[3] = 600;
  const double fa = pitch2freq(*s, 1);
  EXPECT_EQ(nearest_degree_search(*s, fa, 0).degree, 2);
  EXPECT_EQ(nearest_degree(*s, r->sagittal.sag_scale_index, fa, 0).degree, 2);
  // A scale that changes is indexed again.
  s->scale[2] = 900;
  EXPECT_EQ(nearest_degree(*s, r->sagittal.sag_scale_index, fa, 0).degree, 1);
}

}  // namespace
}  // namespace tnv
