#pragma once

#include <string_view>

#include "common/fatal.h"
#include "common/text.h"

namespace tnv {

/// Stores a file name into its field. A name that does not fit ends the run (status -1): cut, it would
/// name another file, which the run would then read or replace. what names the switch or keyword in the
/// message ("-o", "`timidity:'").
template <size_t N>
void store_file_name(Text<N>& field, std::string_view name, const char* what) {
  if (name.size() >= N)
    fatal(-1, "\nERROR: File name too long for %s (at most %zu characters): \"%.*s\"\n\n", what, N - 1,
          static_cast<int>(name.size()), name.data());
  field = name;
}

}  // namespace tnv
