#pragma once

#include <cstddef>
#include <string_view>

#include "common/chars.h"

namespace tnv {

/// Reads the run of decimal digits at text[i] as a number and moves i past them (0 when there is
/// none). Once the number has reached cap, further digits are passed over, not added, so that it
/// never overflows: it stays below 10 * cap + 10.
template <typename Int>
constexpr Int read_digits(std::string_view text, size_t& i, Int cap) {
  Int value = 0;
  for (; i < text.size() && is_digit(text[i]); i++)
    if (value < cap) value = static_cast<Int>(value * 10 + (text[i] - '0'));
  return value;
}

}  // namespace tnv
