// Declared placeholder until the Sagittal pitch model is built: it leaves temper at zero, so that
// prepare() can run meanwhile.
#include "sagittal/sagittal.h"

namespace tnv {

int prepare_sagittal(Settings&) { return 1; }

}  // namespace tnv
