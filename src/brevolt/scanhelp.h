#pragma once

#include <string>
#include <string_view>

#include "abc/abcpitch.h"
#include "abc/textout.h"
#include "abc/writers.h"
#include "brevolt/settings.h"

namespace tnv::bv {

/// Where the line's comment starts: at its first "%" that no backslash escapes; the line's size when
/// it has none.
size_t comment_start(std::string_view line);

/// Moves the line's comment (from its first unescaped "%") into comment; false when there is none,
/// but true, with nothing moved, for a line that ends in an escaped "%".
bool remove_comments(std::string& line, std::string& comment);

/// Replaces a backslash that ends the line (blanks after it allowed) by "y"; false when none does.
bool remove_linecontin(std::string& line);

/// Replaces the first occurrence of pattern in text by replacement.
void replacestr(std::string& text, std::string_view pattern, std::string_view replacement);

/// Appends the note to out as the mode asks: with abc2sag in to_sagittal mode, else with abc2abc.
inline void abc2str(const Settings& s, const abcpitch& p, TextOut& out) {
  if (s.to_sagittal != 0)
    abc2sag(p, out);
  else
    abc2abc(p, out);
}

}  // namespace tnv::bv
