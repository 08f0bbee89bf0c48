/*
 * Checks the rewriting of Sagittal accidentals in ABC lines and of pitch names. Code forms such as
 * ^/168D become fractional accidentals through procabc(), or only change their sign for the
 * PostScript font. Pitch names are put into canonical order, and the quick search for a sign
 * before a slash, which lets sagittalprocabc skip most lines, is tried at its block borders. Text
 * that does not qualify must come back unchanged.
 */
#include "sagittal/sagtext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tnv {
namespace {

class SagTextTest : public ::testing::Test {
 protected:
  void SetUp() override { s->denominator = 8; }
  std::string procabc(std::string line) {
    sagittalprocabc(*s, r->sagittal, line);
    return line;
  }
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

// The code decides the direction, not the sign before the slash: "_/168D" still rises to "^4/8D".
// In "^/168D'," one octave mark joins the note, turning D' into d, and the comma is copied after
// it.
TEST_F(SagTextTest, CodeFormsBecomeFractionalAccidentals) {
  const std::pair<const char*, const char*> cases[] = {
      {"^/168D", "^4/8D"},
      {"_/168D", "^4/8D"},
      {"=/168D", "^4/8D"},
      {"=/144c", "=c"},
      {"^/ 168D", "^4/8D"},
      {"^/168D',", "^4/8d,"},
      {"^/168c'2", "^4/8c'2"},
      {"x ^/168c2 _/134B, =/144e|", "x ^4/8c2 _1/8B, =e|"},
      {"[^/168C_/92E]", "[^4/8C_9/8E]"},
      // Text that is no code form stays as it is.
      {"^3/2c", "^3/2c"},
      {"A/B c2/3", "A/B c2/3"},
      {"^/c", "^/c"},
      {"^/20D", "^/20D"},
      {"^/168H", "^/168H"},
      {"^/168", "^/168"},
      {"//168c", "//168c"},
      {"^//168c", "^//168c"},
      {"^/999c", "^/999c"},
      {"^/-168c", "^/-168c"},
      {"", ""},
      {"/", "/"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(procabc(in), out) << in;
}

TEST_F(SagTextTest, TemperedCodeForms) {
  s->denominator = 100;
  r->sagittal.temper[1] = -5.377;
  EXPECT_EQ(procabc("^/196D"), "^76/100D");
  r->sagittal.temper[1] = 0;
  // With 100 units to the semitone, _/40C lies 231 below C; moving the letter to B takes up 100
  // and leaves 131.
  EXPECT_EQ(procabc("^/248E ^/248b _/40C"), "^131/100F ^133/100c' _131/100B,");
}

TEST_F(SagTextTest, LongLinesAreKeptWhole) {
  std::string line(100000, 'a');
  sagittalprocabc(*s, r->sagittal, line);
  EXPECT_EQ(line, std::string(100000, 'a'));
  line = std::string(16380, 'a') + "^/168D' b";
  sagittalprocabc(*s, r->sagittal, line);
  EXPECT_EQ(line, std::string(16380, 'a') + "^4/8d b");
}

// Only "=" is replaced, so "^/134B" keeps its sign although 134 is below 144.
TEST_F(SagTextTest, PostScriptCodeFormsWithNatural) {
  const std::pair<const char*, const char*> cases[] = {
      {"=/134B,", "_/134B,"}, {"=/144c", "^/144c"}, {"=/168D =/40c", "^/168D _/40c"},
      {"^/134B", "^/134B"},   {"=/20D", "=/20D"},   {"=/168H", "=/168H"},
      {"=/c", "=/c"},         {"A=/168", "A=/168"},
  };
  for (auto [in, out] : cases) {
    std::string line = in;
    sagittal_ps_codeforms(line);
    EXPECT_EQ(line, out) << in;
  }
}

TEST_F(SagTextTest, NormalizedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"/|\\C5", "C/|\\"},
      {"/|\\ C6", "C/|\\`"},
      {":\\!D4", ":D\\!,"},
      {"D '/|\\", "D'/|\\"},
      {"C", "C"},
      {"C /|\\", "C/|\\"},
      {"168 C", "C168"},
      {"# C,,", "C#,,"},
      {"/|\\'.C``", "C/|\\'.``"},
  };
  for (auto [in, out] : cases) {
    std::string text = in;
    EXPECT_EQ(normalizesagittal(*s, text), 1) << in;
    EXPECT_EQ(text, out) << in;
  }
  for (const char* in : {"H/|\\", "C /| \\!", "C /|\\ x", "C5`", "K:C", "CEG"}) {
    std::string text = in;
    EXPECT_EQ(normalizesagittal(*s, text), 0) << in;
    EXPECT_EQ(text, in);
  }
  std::string high = "C200";
  EXPECT_EQ(normalizesagittal(*s, high), 1);
  // The octave is 200 - 5 = 195, but the marks stop where the name reaches k_sagname_max
  // characters, the C included.
  EXPECT_EQ(high, "C" + std::string(k_sagname_max - 1, '`'));
}

TEST(HasAccidentalSlash, AnySignRightBeforeASlashAnywhere) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},        {"/", false},
      {"^/", true},       {"=/134B", true},
      {"c_/", true},      {"/^ =C3/2 _ /", false},  // a sign after the slash, or a blank between
      {"C3/2 c^/", true}, {"^c/2", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(has_accidental_slash(text), want) << text;
  // Long text is looked at in blocks: a pair is found wherever it stands, also across two blocks.
  for (const size_t at : {size_t{0}, size_t{62}, size_t{63}, size_t{64}, size_t{254}, size_t{255},
                          size_t{256}, size_t{511}, size_t{998}}) {
    // The first block tests slashes at 1 to 256. With the sign at 255 the slash ends that block;
    // with it at 256 the slash opens the next one, which must look back across the border.
    std::string text(1000, 'c');
    text[at] = '_';
    EXPECT_FALSE(has_accidental_slash(text)) << at;
    text[at + 1] = '/';
    EXPECT_TRUE(has_accidental_slash(text)) << at;
    // The view ends on the sign, so the slash just behind it must not be read.
    EXPECT_FALSE(has_accidental_slash(std::string_view(text).substr(0, at + 1))) << at;
  }
}

}  // namespace
}  // namespace tnv
