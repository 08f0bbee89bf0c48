#pragma once

#include <string>
#include <string_view>

namespace tnv::bv {

/// Where the line's comment starts: at its first "%" that no backslash escapes; the line's size when
/// it has none.
size_t comment_start(std::string_view line);

/// Replaces a backslash that ends the line (blanks after it allowed) by "y"; false when none does.
bool remove_linecontin(std::string& line);

}  // namespace tnv::bv
