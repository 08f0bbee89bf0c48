// Declared placeholder until the preprocessor is built.
#include "common/fatal.h"
#include "preprocess/preprocess.h"

namespace tnv {

int preprocess(Settings&, FILE*, FILE*, int) { fatal(-1, "\nERROR: preprocess(): not built yet\n\n"); }

}  // namespace tnv
