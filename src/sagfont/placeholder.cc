// Declared placeholder until the Sagittal font block is built.
#include "common/fatal.h"
#include "sagfont/sagfont.h"

namespace tnv {

void output_sagittal_fmt(FILE*) { fatal(-1, "\nERROR: output_sagittal_fmt(): not built yet\n\n"); }

}  // namespace tnv
