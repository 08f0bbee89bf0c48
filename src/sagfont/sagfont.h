#pragma once

#include <cstdio>

namespace tnv {

/// Writes the abcm2ps format block with the Sagittal Type 3 font.
void output_sagittal_fmt(FILE* out);

/// Writes the block that block writes as a standalone abcm2ps format file: each line without its
/// leading "%%".
void output_fmt_file(FILE* out, void (*block)(FILE*));

}  // namespace tnv
