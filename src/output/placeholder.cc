// Declared placeholders until the definitions file and the test file are built.
#include "common/fatal.h"
#include "output/definitions.h"
#include "output/testfile.h"

namespace tnv {

int output(Settings&, FILE*) { fatal(-1, "\nERROR: output(): not built yet\n\n"); }
int output_testfile(Settings&, const char*) { fatal(-1, "\nERROR: output_testfile(): not built yet\n\n"); }

}  // namespace tnv
