// Declared placeholders until alias resolution is built.
#include "common/fatal.h"
#include "notation/alias.h"

namespace tnv {

int alias(const Settings&, std::string& out, int, int) {
  out.clear();
  fatal(-1, "\nERROR: alias(): not built yet\n\n");
}

int syncalias(Settings&) { fatal(-1, "\nERROR: syncalias(): not built yet\n\n"); }

}  // namespace tnv
