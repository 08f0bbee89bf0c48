#pragma once

#include <string>

#include "brevolt/scanhelp.h"
#include "brevolt/textout.h"

namespace tnv::bv {

/// The note as ABC with an explicit accidental, fixed to canonical octave marks; empty when the
/// nominal is neither a note letter nor x or z.
std::string abc2abc(const abcpitch& p);

/// The note as a Sagittal macro reference such as [#F5]; rests stay x or z. An accidental that
/// is not written (from the key or the bar) is named hidden, with a leading ":" ([:#F5]).
std::string abc2sag(const abcpitch& p);

/// True when the note's accidental has a name in a Sagittal macro reference (whole accidentals,
/// and half or one and a half steps up or down). Asked of every note: inline.
inline bool has_sagittal_name(const abcpitch& p) {
  if (p.num == 1 && p.den == 1) return p.accid >= k_dflat && p.accid <= k_noaccid;
  return (p.accid == k_flat || p.accid == k_sharp) && p.den == 2 && (p.num == 1 || p.num == 3);
}

/// Append abc2abc(p) and abc2sag(p) to out, with no text of their own to allocate.
void append_abc(const abcpitch& p, TextOut& out);
void append_sag(const abcpitch& p, TextOut& out);

}  // namespace tnv::bv
