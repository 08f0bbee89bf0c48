#pragma once

// Helpers of the unit tests: the note that a writer appends, as a text of its own.

#include <string>

#include "abc/writers.h"

namespace tnv::testing_support {

/// The note as append_abc writes it.
inline std::string abc2abc(const abcpitch& p) {
  TextOut note;
  append_abc(p, note);
  return std::string(note.view());
}

/// The note as append_sag writes it.
inline std::string abc2sag(const abcpitch& p) {
  TextOut ref;
  append_sag(p, ref);
  return std::string(ref.view());
}

}  // namespace tnv::testing_support
