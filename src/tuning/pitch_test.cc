/*
 * Checks conversions between scale degrees, frequencies and ABC notes in both directions. Each
 * test gets fresh settings and a fresh numerator table, but calls within one test share that
 * table, so the counts checked after a loop are totals. Fatal errors are caught as FatalError,
 * while a text that is no note yields 1.0 and a message on stderr.
 */
#include "tuning/pitch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "common/fatal.h"
#include "tuning/interval.h"
#include "tuning/scale.h"

namespace tnv {
namespace {

class Pitch : public ::testing::Test {
 protected:
  void SetUp() override { s = std::make_unique<Settings>(); }
  void equal12() {
    s->modulo = 12;
    equaltempc(12, 1200, s->scale.data());
  }
  std::unique_ptr<Settings> s;
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

TEST_F(Pitch, FrequencyOfAnyDegree) {
  equal12();
  // Degree -3 is period -1 plus degree 9, so it sounds an octave below 440; 21 is period 1 plus
  // degree 9.
  const std::pair<int, double> cases[] = {
      {9, 440}, {-3, 220}, {21, 880}, {0, 261.6255653005986}, {-12, 130.8127826502993}};
  for (auto [d, f] : cases) EXPECT_NEAR(pitch2freq(*s, d), f, 1e-9) << d;
  s->modulo = 0;
  try {
    pitch2freq(*s, 0);
    ADD_FAILURE();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.status(), -1);
    EXPECT_STREQ(e.what(), "\nERROR: pitch2freq() => modulo==0\n\n");
  }
}

TEST_F(Pitch, FrequencyToNote) {
  const std::pair<double, const char*> cases[] = {{440, "=A"},
                                                  {880, "=a"},
                                                  {220, "=A,"},
                                                  {261.6255653, "=C"},
                                                  {452.893, "^1/2A"},
                                                  {midi2freq(69.25, 440), "^1024/4096A"},
                                                  {midi2freq(68.75, 440), "_1024/4096A"},
                                                  {466.1637615, "^A"},
                                                  {415.3046976, "_A"}};
  for (auto [f, note] : cases) EXPECT_EQ(freq2abc(*s, r->fractions, f), note) << f;
  // Just the two quarter-semitone cases store a numerator, 1024 above the natural and -1024 below;
  // whole accidentals and the reduced 1/2 store none.
  EXPECT_EQ(r->fractions.nnumerators, 2);
  EXPECT_EQ(r->fractions.numerators[0], 1024);
  EXPECT_EQ(r->fractions.numerators[1], -1024);
}

TEST_F(Pitch, Reductions) {
  s->abcm2ps_reduction = 1;
  EXPECT_EQ(freq2abc(*s, r->fractions, 452.893), "^2048/4096A");
  EXPECT_EQ(r->fractions.nnumerators, 1);
  EXPECT_EQ(r->fractions.numerators[0], 2048);
  // With mode 2 the reduction depends on abcm2ps_den: at 3 the half stays 2048/4096, at 4 it
  // becomes 1/2. Mode 3 reduces it even at 3.
  s->abcm2ps_reduction = 2;
  s->abcm2ps_den = 3;
  EXPECT_EQ(freq2abc(*s, r->fractions, 452.893), "^2048/4096A");
  s->abcm2ps_reduction = 3;
  EXPECT_EQ(freq2abc(*s, r->fractions, 452.893), "^1/2A");
  s->abcm2ps_den = 4;
  s->abcm2ps_reduction = 2;
  EXPECT_EQ(freq2abc(*s, r->fractions, 427.474), "_1/2A");
}

TEST_F(Pitch, UnreachableFrequencies) {
  // Zero, a subnormal value and infinity (1e308 * 10 overflows) would all need more octave marks
  // than a note may carry.
  for (double f : {0.0, 1e-320, 1e308 * 10}) {
    try {
      freq2abc(*s, r->fractions, f);
      ADD_FAILURE() << f;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1);
      EXPECT_STREQ(e.what(), "\nERROR: abc(): Too many octave indicators. Bad `range:'? (FATAL)\n\n");
    }
  }
}

TEST_F(Pitch, DegreeNoteFollowsTheReferenceA) {
  equal12();
  s->a_freq = 220;
  EXPECT_EQ(tonvelt(*s, r->fractions, 9), "=A,");  // for MIDI: 440 * 220/440
  // Setting abcm2ps_den makes tonvelt divide by a_freq/440 instead of multiplying; pitch2freq does
  // not follow a_freq and stays at 440.
  s->abcm2ps_den = 4;
  EXPECT_NEAR(pitch2freq(*s, 9), 440, 1e-9);
  const std::string note = tonvelt(*s, r->fractions, 9);  // for abcm2ps: 440 / (220/440)
  EXPECT_EQ(note, "=a");
}

TEST_F(Pitch, NoteToFrequency) {
  // A bare numerator counts halves, so ^3A is 150 cents up. In ^^3/4A the doubled sign gives two
  // whole semitones and the fraction adds nothing; in c,' just the comma counts.
  const std::pair<const char*, double> cases[] = {{"A", 440},           {"a", 880},
                                                  {"A,", 220},          {"c'", 1046.5022612023945},
                                                  {"^A", 466.1637615},  {"_B", 466.1637615},
                                                  {"^/A", 452.8929841}, {"^3/4A", 459.4801},
                                                  {"^3A", 479.8234},    {"__B", 440},
                                                  {"^^G", 440},         {"=C", 261.6255653},
                                                  {"^^3/4A", 493.8833}, {"^1024/4096A", 446.4},
                                                  {"c,'", 261.6255653}, {"=2/3c", 523.2511306}};
  for (auto [text, f] : cases) EXPECT_NEAR(abc2freq(text), f, 1e-3) << text;
}

TEST_F(Pitch, NoteToFrequencyRefusesNonNotes) {
  for (const char* text : {"z", "", "^", "H", "^1/0A", "_1/0A", "^99999999999999A"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(abc2freq(text), 1.0) << text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nERROR: abc2freq() cannot convert '" + std::string(text) + "'\n\n");
  }
  testing::internal::CaptureStderr();
  // Two thousand octaves up exceeds the range of a double, so the result falls back to 1.0.
  EXPECT_EQ(abc2freq("c" + std::string(2000, '\'')), 1.0);
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tnv
