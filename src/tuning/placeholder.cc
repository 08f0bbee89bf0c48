// Declared placeholders until scale construction is built.
#include "common/fatal.h"
#include "tuning/scale.h"

namespace tnv {

int prepare(Settings&) { fatal(-1, "\nERROR: prepare(): not built yet\n\n"); }
int set_meantone(Settings&) { fatal(-1, "\nERROR: set_meantone(): not built yet\n\n"); }
int set_pythagorean(Settings&) { fatal(-1, "\nERROR: set_pythagorean(): not built yet\n\n"); }
int set_basefreq(Settings&) { fatal(-1, "\nERROR: set_basefreq(): not built yet\n\n"); }

}  // namespace tnv
