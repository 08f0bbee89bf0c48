#include "abc/abctext.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <tuple>

namespace tnv {
namespace {

// Random text of the characters a chord and what may break it are made of.
std::string random_text(std::mt19937& rng, size_t size) {
  static constexpr std::string_view k_alphabet = "CEGceg,'^_=23/]]][[|:&\"!+ xzH-";
  std::uniform_int_distribution<size_t> pick(0, k_alphabet.size() - 1);
  std::string text;
  for (size_t k = 0; k < size; k++) text += k_alphabet[pick(rng)];
  return text;
}

TEST(ChordEnd, EndsWhereTheFullReadingEnds) {
  const std::pair<std::string_view, size_t> cases[] = {
      {"[CEG]2", 5},      {"[^C_E=G]", 8}, {"[C\"]\"E]x", 7}, {"[C!fermata!]", 12}, {"[C|E]", 0},
      {"[C[E]", 0},       {"[]", 0},       {"[2/]", 0},       {"[C:2]", 5},         {"[C", 0},
      {"[C!E]", 5},       {"[x]", 3},      {"[\"C\"]", 0},    {"[C+E]", 0},         {"[C+E+]", 6},
      {"[=c'2e,/G]", 10}, {"[C:E]", 0},    {"[&C]", 0},
  };
  for (auto [text, end] : cases) {
    EXPECT_EQ(chord_end(text, 0), end) << text;
    const ChordShape shape = read_chord(text, 0);
    EXPECT_EQ(chord_end(text, 0), shape.chord ? shape.end : 0) << text;
  }
  std::mt19937 rng(7);
  for (int n = 0; n < 20000; n++) {
    std::string text = "[";
    text += random_text(rng, rng() % 24);
    const ChordShape shape = read_chord(text, 0);
    ASSERT_EQ(chord_end(text, 0), shape.chord ? shape.end : 0) << text;
  }
}

TEST(ReadSimpleChord, AnswersOnlyWithTheShapeOfTheFullReading) {
  std::array<ChordNote, 4> notes;
  int count = 0;
  ChordShape shape;
  // Simple: notes with accidentals (fractions too), octave marks and lengths.
  ASSERT_TRUE(read_simple_chord("[^C_e'2=G,,2]", 0, notes, count, shape));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(shape.plain);
  EXPECT_EQ(shape.end, 13u);
  EXPECT_EQ(notes[1].accid, k_flat);
  EXPECT_EQ(notes[1].octave, 1);
  EXPECT_EQ(notes[2].octave, -2);
  ASSERT_TRUE(read_simple_chord("[^1/2C^/E]", 0, notes, count, shape));
  EXPECT_TRUE(shape.plain);
  EXPECT_EQ(notes[0].num, 1);
  EXPECT_EQ(notes[0].den, 2);
  EXPECT_EQ(notes[1].den, 2);
  // Not simple: rests, accidentals with no letter, other text, too many notes, no chord.
  // Blanks between the notes, before the first and after the last: simple all the same.
  ASSERT_TRUE(read_simple_chord("[ c2 e2\t]3", 0, notes, count, shape));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(shape.plain);
  EXPECT_EQ(shape.end, 9u);
  EXPECT_EQ(notes[1].nominal, 'e');
  EXPECT_EQ(notes[1].end, 7u);
  // Not simple: rests, accidentals with no letter, other text, a blank before a length, too many
  // notes, no chord.
  for (std::string_view text :
       {"[Cz]", "[C^^^E]", "[C.E]", "[C 2E]", "[C,'E]", "[CDEFG]", "[C", "[]", "[ ]", "[C|E]"})
    EXPECT_FALSE(read_simple_chord(text, 0, notes, count, shape)) << text;

  std::mt19937 rng(11);
  int simple = 0;
  for (int n = 0; n < 20000; n++) {
    std::string text = "[";
    text += random_text(rng, rng() % 16);
    if (!read_simple_chord(text, 0, notes, count, shape)) continue;
    simple++;
    const ChordShape full = read_chord(text, 0);
    ASSERT_TRUE(full.chord) << text;
    ASSERT_EQ(shape.plain, full.plain) << text;
    ASSERT_EQ(shape.notes, full.notes) << text;
    ASSERT_EQ(shape.end, full.end) << text;
  }
  EXPECT_GT(simple, 100);
}

TEST(StartsBar, AColonInATupletsHeadIsNone) {
  // Text and the place looked at: whether a bar token starts there.
  const std::tuple<std::string_view, size_t, bool> cases[] = {
      {"(3::2abc", 2, false}, {"(3::2abc", 3, false}, {"(3:2:abc", 4, false}, {"(3::abc", 3, false},
      {"((3::2a", 3, false},  {"(12::a", 3, false},   {"(3:2:3:|", 6, true},  {"c::c", 1, true},
      {":|", 0, true},        {"(:|", 1, true},       {"C3::", 2, true},      {"(3abc::", 5, true},
      {"|:c", 1, true},       {"(3:2abc", 2, false},
  };
  for (const auto& [text, at, bar] : cases) EXPECT_EQ(starts_bar(text, at), bar) << text << " at " << at;
}

TEST(Isbar, BarCharactersOnly) {
  for (int c : {int{':'}, int{']'}, int{'|'}, ':' + 256}) EXPECT_TRUE(isbar(c)) << c;
  for (int c : {int{'['}, int{'&'}, int{'a'}, int{' '}, 0}) EXPECT_FALSE(isbar(c)) << c;
}

TEST(ReadAccidental, TakesTheSignItsDoublingAndItsFraction) {
  // Text from the sign: where the accidental ends, its code and fraction (num 0 for no sign).
  const std::tuple<std::string_view, size_t, int, int, int> cases[] = {
      {"c", 0, k_noaccid, 0, 0},   {"^c", 1, k_sharp, 1, 1},     {"^^c", 2, k_dsharp, 1, 1},
      {"__c", 2, k_dflat, 1, 1},   {"==c", 1, k_natural, 1, 1},  {"_^c", 1, k_flat, 1, 1},
      {"^/c", 2, k_sharp, 1, 2},   {"_3/2c", 4, k_flat, 3, 2},   {"^^/4c", 4, k_dsharp, 1, 4},
      {"=2c", 2, k_natural, 2, 2}, {"^", 1, k_sharp, 1, 1},      {"^^", 2, k_dsharp, 1, 1},
      {"_1/", 3, k_flat, 1, 2},    {"^3/2/c", 5, k_sharp, 3, 2},
  };
  for (const auto& [text, end, accid, num, den] : cases) {
    int got_accid = k_noaccid;
    int got_num = 0;
    int got_den = 0;
    EXPECT_EQ(read_accidental(text, 0, got_accid, got_num, got_den), end) << text;
    EXPECT_EQ(got_accid, accid) << text;
    EXPECT_EQ(got_num, num) << text;
    EXPECT_EQ(got_den, den) << text;
  }
}

TEST(ReadOctave, RaisesThenLowersAndStopsAtAnythingElse) {
  // Text after the letter: the marks taken, and the octave they give.
  const std::tuple<std::string_view, size_t, int> cases[] = {
      {"", 0, 0},   {"2", 0, 0},      {"'", 1, 1},   {"''", 2, 2},   {",", 1, -1}, {",,,2", 3, -3},
      {"',", 2, 0}, {"'',,,", 5, -1}, {",'", 1, -1}, {",',", 1, -1}, {"'x", 1, 1}, {"''',]", 4, 2},
  };
  for (const auto& [text, end, octave] : cases) {
    int got = 99;
    EXPECT_EQ(read_octave(text, 0, got), end) << text;
    EXPECT_EQ(got, octave) << text;
  }
}

TEST(FindClass, FindsTheFirstCharacterOfTheClassesFromAnyPlace) {
  std::mt19937 rng(3);
  for (int n = 0; n < 2000; n++) {
    const std::string text = random_text(rng, rng() % 40);
    const auto check = [&text](uint8_t classes, auto find) {
      for (size_t from = 0; from <= text.size(); from++) {
        size_t expected = from;
        while (expected < text.size() && !has_class(text[expected], classes)) expected++;
        ASSERT_EQ(find(text, from), expected) << text << " from " << from;
      }
    };
    check(k_span_start | k_bar_rest, find_class<k_span_start | k_bar_rest>);
    check(k_note_or_rest, find_class<k_note_or_rest>);
    check(k_timing, find_class<k_timing>);
  }
}

}  // namespace
}  // namespace tnv
