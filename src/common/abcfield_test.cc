/*
 * Pins down how ABC fields are recognised and cut, and how AbcLineReader sorts lines. The helpers
 * are plain functions of their text, while the reader carries its block state from one line to the
 * next.
 */
#include "common/abcfield.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace tnv {
namespace {

TEST(FieldValue, WhatFollowsTheColonWithoutLeadingWhiteSpace) {
  // "K" and "" are shorter than the two characters to cut and must give an empty value.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"K:G", "G"}, {"V: 1 name=x ", "1 name=x "}, {"T:\t\v Title", "Title"}, {"K:", ""}, {"K", ""},
      {"", ""}};
  for (auto [field, value] : cases) EXPECT_EQ(field_value(field), value) << field;
}

TEST(FieldValue, OfOneLetterSkipsBlanksOnly) {
  std::string_view value;
  EXPECT_TRUE(field_value("X: \t12", 'X', value));
  EXPECT_EQ(value, "12");
  // The vertical tab stays in the value: this overload skips spaces and tabs, whereas the one
  // above skips all white space.
  EXPECT_TRUE(field_value("X:\v1", 'X', value));
  EXPECT_EQ(value, "\v1");
  for (std::string_view other : {"K:1", "X", "x:1", " X:1", ""})
    EXPECT_FALSE(field_value(other, 'X', value)) << other;
}

TEST(IsField, ALetterAndAColon) {
  const std::tuple<std::string_view, bool, bool> cases[] = {
      {"K:G", true, true},  {"w:", true, true},   {"+:more", false, true}, {"K", false, false},
      {":K", false, false}, {"1:", false, false}, {" K:", false, false},   {"", false, false}};
  for (auto [text, field, either] : cases) {
    EXPECT_EQ(is_field(text), field) << text;
    EXPECT_EQ(is_field_or_continuation(text), either) << text;
  }
}

TEST(AbcLineReader, BlocksHoldTheirLinesUntilTheirEnd) {
  const std::pair<std::string_view, AbcLine> lines[] = {
      {"X:1", AbcLine::tune_start},  {"T:Air", AbcLine::field},     {"K:G", AbcLine::field},
      {"abc|", AbcLine::other},      {"%%beginps", AbcLine::block}, {"", AbcLine::block},
      {"X:2", AbcLine::block},       {"%%endps", AbcLine::block},   {"+:more", AbcLine::field},
      {"% comment", AbcLine::other}, {" \t", AbcLine::blank},       {"%%begintext", AbcLine::block}};
  // One reader takes all the lines, so their order matters: between "%%beginps" and "%%endps" even
  // "" and "X:2" are block lines, and "+:more" after them is a field again.
  AbcLineReader reader;
  for (auto [text, kind] : lines) EXPECT_EQ(reader.read(text), kind) << text;
}

}  // namespace
}  // namespace tnv
