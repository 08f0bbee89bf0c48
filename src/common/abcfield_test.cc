#include "common/abcfield.h"

#include <gtest/gtest.h>

#include <utility>

namespace tnv {
namespace {

TEST(FieldValue, WhatFollowsTheColonWithoutLeadingWhiteSpace) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"K:G", "G"}, {"V: 1 name=x ", "1 name=x "}, {"T:\t\v Title", "Title"}, {"K:", ""}, {"K", ""},
      {"", ""}};
  for (auto [field, value] : cases) EXPECT_EQ(field_value(field), value) << field;
}

TEST(FieldValue, OfOneLetterSkipsBlanksOnly) {
  std::string_view value;
  EXPECT_TRUE(field_value("X: \t12", 'X', value));
  EXPECT_EQ(value, "12");
  EXPECT_TRUE(field_value("X:\v1", 'X', value));
  EXPECT_EQ(value, "\v1");
  for (std::string_view other : {"K:1", "X", "x:1", " X:1", ""})
    EXPECT_FALSE(field_value(other, 'X', value)) << other;
}

}  // namespace
}  // namespace tnv
