#include "preprocess/macroindex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tnv {
namespace {

// A letter followed by a number, appended rather than written "n" + std::to_string(i), which GCC 12
// at -O2 and above flags with a false -Wrestrict.
std::string numbered(char letter, int i) {
  std::string out(1, letter);
  out += std::to_string(i);
  return out;
}

TEST(MacroIndex, FullTableFirstDefinitionWins) {
  auto s = std::make_unique<Settings>();
  auto r = std::make_unique<RunState>();
  // 4095 entries: every name defined twice, the later value never seen.
  for (int i = 0; i < 4095; i++) {
    MacroDef& def = r->macros.macrodef[static_cast<size_t>(i)];
    def.name = numbered('n', i % 2048);
    def.value = numbered('v', i);
  }
  r->macros.nmacrodefs = 4095;
  const MacroIndex index(r->macros);
  for (int i = 0; i < 2048; i++) EXPECT_EQ(index.find(numbered('n', i)), numbered('v', i));
  EXPECT_EQ(index.find("n2048"), "");
  EXPECT_EQ(index.find(""), "");
  EXPECT_EQ(index.find(std::string(64, 'n')), "");
}

TEST(MacroIndex, ValuesThatAreOneNoteKeepItRead) {
  auto r = std::make_unique<RunState>();
  // Value, and the lengths of the whole note and of its sign (0 0 for a value that is no note).
  const struct {
    const char* value;
    unsigned length;
    unsigned sign_length;
  } cases[] = {
      {"^983/4096c'", 11, 9}, {"=C,,", 4, 1}, {"c", 1, 0},  {"__/4G", 5, 4}, {"[CE]", 0, 0},
      {"C D", 0, 0},          {"^", 0, 0},    {"C2", 0, 0}, {"z", 0, 0},     {"^/168B'", 7, 5},
  };
  for (const auto& c : cases) {
    MacroDef& def = r->macros.macrodef[static_cast<size_t>(r->macros.nmacrodefs)];
    def.name = numbered('n', r->macros.nmacrodefs++);
    def.value = c.value;
  }
  const MacroIndex index(r->macros);
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string_view value = index.find(numbered('n', static_cast<int>(i)));
    ASSERT_EQ(value, cases[i].value);
    ValueNote note;
    EXPECT_EQ(index.value_note(value, note), cases[i].length > 0) << value;
    EXPECT_EQ(note.length, cases[i].length) << value;
    if (cases[i].length == 0) continue;
    EXPECT_EQ(note.sign_length, cases[i].sign_length) << value;
    // The note kept is the one read from the value itself.
    ValueNote read;
    ASSERT_TRUE(read_value_note(value, read));
    EXPECT_EQ(note.sign, read.sign) << value;
    EXPECT_EQ(note.place, read.place) << value;
    EXPECT_EQ(note.letter, read.letter) << value;
  }
}

}  // namespace
}  // namespace tnv
