#pragma once

#include <cstddef>
#include <string_view>

namespace tnv {

/// The edit distance of a and b (b of at most 63 characters): insertions, deletions and
/// substitutions (case counts) cost one each; with count_swaps, so does a swap of two neighbouring
/// characters, also when the capital stays in front (Vd, Dv). Once the distance is sure to exceed
/// bound, some number above bound; with bound SIZE_MAX it is always exact.
size_t name_distance(std::string_view a, std::string_view b, size_t bound = 64, bool count_swaps = true);

}  // namespace tnv
