#pragma once

// Helpers of the unit tests: the note that a writer appends, as a text of its own.

#include <string>

#include "abc/writers.h"

namespace tnv::testing_support {

/// The note as abc2abc writes it.
inline std::string abc_text(const abcpitch& p) {
  TextOut note;
  abc2abc(p, note);
  return std::string(note.view());
}

/// The note as abc2sag writes it.
inline std::string sag_text(const abcpitch& p) {
  TextOut ref;
  abc2sag(p, ref);
  return std::string(ref.view());
}

}  // namespace tnv::testing_support
