// Declared placeholders until the Sagittal pitch model is built: prepare_sagittal() leaves temper at
// zero, so that prepare() can run meanwhile, and normalizesagittal() leaves every name as written.
#include "sagittal/sagittal.h"

namespace tnv {

int prepare_sagittal(Settings&) { return 1; }

// Placeholder: takes no name for a Sagittal pitch, so Sagittal names keep the spelling of the input.
int normalizesagittal(const Settings&, std::string&) { return 0; }

}  // namespace tnv
