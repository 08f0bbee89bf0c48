#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tnv {

/// Derives the tempering of the primes (temper) from the current or the approximation tuning.
int prepare_sagittal(Settings& s);

/// Rewrites a Sagittal pitch (at most its first 127 characters are read) into its canonical order.
/// Returns 1 when text was a Sagittal pitch and has been rewritten, 0 when it is left unchanged.
int normalizesagittal(const Settings& s, std::string& text);

/// Told of a reference that is left as written: the line, the offset of its left delimiter and the
/// text between the delimiters.
using LeftAsWritten = std::function<void(std::string_view line, size_t open, std::string_view content)>;

/// Writes the name of degree d in the replacement alias column, which the literal output mode gives a
/// Sagittal note snapped to the scale.
using DegreeName = std::function<void(std::string& name, int d)>;

/// Replaces every Sagittal macro reference of line by an ABC note for the target; replacement_name
/// names degrees in the literal mode. left_as_written, when given, is told of each reference that is
/// no Sagittal pitch.
int sagittalprocmac(Settings& s, std::string& line, Target target, const DegreeName& replacement_name,
                    const LeftAsWritten* left_as_written = nullptr);

/// Rewrites the code-form Sagittal accidentals of line (^/168C) as fractional ABC accidentals.
int sagittalprocabc(const Settings& s, std::string& line);

}  // namespace tnv
