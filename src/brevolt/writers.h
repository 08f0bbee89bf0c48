#pragma once

#include <string>

#include "brevolt/scanhelp.h"

namespace tnv::bv {

/// The note as ABC with an explicit accidental, fixed to canonical octave marks; empty when the
/// nominal is neither a note letter nor x or z.
std::string abc2abc(const abcpitch& p);

/// The note as a Sagittal macro reference such as [#F5]; rests stay x or z.
std::string abc2sag(const abcpitch& p);

}  // namespace tnv::bv
