// Declared placeholder until the Sagittal pitch model is built.
#include "common/fatal.h"
#include "sagittal/sagittal.h"

namespace tnv {

int prepare_sagittal(Settings&) { fatal(-1, "\nERROR: prepare_sagittal(): not built yet\n\n"); }

}  // namespace tnv
