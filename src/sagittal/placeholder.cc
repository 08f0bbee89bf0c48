// Declared placeholder until the Sagittal macro expansion is built: references stay as written, so
// that the preprocessor can call it at its place.
#include "sagittal/sagittal.h"

namespace tnv {

// Placeholder: Sagittal macro references stay as written.
int sagittalprocmac(Settings&, std::string&, int) { return 1; }

}  // namespace tnv
