#pragma once

#include <climits>
#include <cstddef>

namespace tnv {

// Small helpers of whole numbers: a wide one brought into int range, its sign, an int as an index.

/// v clamped into the range of int.
constexpr int clamp_int(long long v) {
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

/// 1, 0 or -1 as v is positive, zero or negative.
constexpr int sign(long long v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

/// A non-negative int as an index into an array.
constexpr size_t at(int i) { return static_cast<size_t>(i); }

}  // namespace tnv
