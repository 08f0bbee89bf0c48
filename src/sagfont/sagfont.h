#pragma once

#include <cstdio>

namespace tnv {

/// Writes the abcm2ps format block with the Sagittal Type 3 font.
void output_sagittal_fmt(FILE* out);

}  // namespace tnv
