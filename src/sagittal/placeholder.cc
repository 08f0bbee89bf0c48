// Declared placeholders until the Sagittal pitch model and the Sagittal text rewrites are built.
// prepare_sagittal leaves temper at zero, so that prepare() can run meanwhile; the three rewrites
// leave their text unchanged, so that the preprocessor can call them at their places.
#include "sagittal/sagittal.h"

namespace tnv {

// Placeholder: takes no name for a Sagittal pitch, so Sagittal names keep the spelling of the input.
int normalizesagittal(const Settings&, std::string&) { return 0; }

// Placeholder: Sagittal macro references stay as written.
int sagittalprocmac(Settings&, std::string&, int) { return 1; }

// Placeholder: code-form accidentals stay as written.
int sagittalprocabc(const Settings&, std::string&) { return 1; }

}  // namespace tnv
