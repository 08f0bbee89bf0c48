// Declared placeholder until the converter is built.
#include "brevolt/brevolt.h"
#include "common/fatal.h"

namespace tnv::bv {

int run_brevolt(int, char**, FILE*, FILE*) { tnv::fatal(-1, "\nERROR: brevolt: not built yet\n\n"); }

}  // namespace tnv::bv
