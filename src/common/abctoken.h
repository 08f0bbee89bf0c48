#pragma once

#include <string>
#include <string_view>

namespace tnv {

/// The twelve-tone ABC note of a MIDI number (60 is C), sharps only; mode 3 leaves out the accidental.
std::string abc(int n, int mode);

/// Rewrites a note with a trailing octave number or mixed octave marks into canonical ABC.
void fixabc(std::string& text);

/// Cancels raise marks against lower marks, at most five pairs, in place.
void remove_bad_updown(std::string& text, std::string_view up, std::string_view down);

/// Removes everything in front of the note letter (text without a note letter stays as it is).
void remove_accid(std::string& text);

}  // namespace tnv
