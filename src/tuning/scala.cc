#include "tuning/scala.h"

#include <cstring>

#include "common/fatal.h"
#include "tuning/interval.h"

namespace tnv {

double scl2cents(const char* text) {
  double num = 0.0;
  double den = 1.0;
  const int n = std::sscanf(text, "%lf/%lf", &num, &den);
  if (n == 1 && std::strchr(text, '.')) return num;
  return interv2cents(num / den);
}

int readscalafile(Settings&, const char* path) {
  fatal(-1, "\nERROR: readscalafile(): not built yet (`%s')\n\n", path);
}

}  // namespace tnv
