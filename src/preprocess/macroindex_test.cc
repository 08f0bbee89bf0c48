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

}  // namespace
}  // namespace tnv
