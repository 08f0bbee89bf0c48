#include "common/edit_distance.h"

#include <algorithm>
#include <array>

#include "common/chars.h"

namespace tnv {

namespace {

// The rows of the table hold one place more than the longest second text compared.
constexpr size_t k_longest = 64;

}  // namespace

size_t name_distance(std::string_view a, std::string_view b, size_t bound, bool count_swaps) {
  const size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > bound) return gap;
  if (b.size() >= k_longest) return bound + 1;
  // Three rows of the table, taking turns: a swap of two characters looks two rows back.
  std::array<std::array<size_t, k_longest>, 3> rows;
  size_t* before = rows[0].data();
  size_t* last = rows[1].data();
  size_t* row = rows[2].data();
  for (size_t j = 0; j <= b.size(); j++) last[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    row[0] = i;
    size_t least = row[0];
    for (size_t j = 1; j <= b.size(); j++) {
      const char x = a[i - 1], y = b[j - 1];
      size_t d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (x == y ? 0 : 1)});
      if (count_swaps && i > 1 && j > 1) {
        const char px = a[i - 2], py = b[j - 2];
        const bool swapped = x == py && px == y;
        // The letters swapped while the capital stayed where it was: Vd for Dv.
        const bool swapped_letters = to_lower(x) == to_lower(py) && to_lower(px) == to_lower(y) &&
                                     is_upper(x) == is_upper(y) && is_upper(px) == is_upper(py);
        if (swapped || swapped_letters) d = std::min(d, before[j - 2] + 1);
      }
      row[j] = d;
      least = std::min(least, d);
    }
    // No row has a smaller least value than the one before it.
    if (least > bound) return least;
    size_t* const oldest = before;
    before = last;
    last = row;
    row = oldest;
  }
  return last[b.size()];
}

}  // namespace tnv
