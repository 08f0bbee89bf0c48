#include "brevolt/brevolt.h"
#include "brevolt/convert.h"
#include "brevolt/settings.h"
#include "common/outfile.h"

namespace tnv::bv {

int run_brevolt(int argc, char**, FILE* in, FILE* out) {
  Settings s;
  // Any argument at all asks for split chords; what it says does not matter.
  s.to_sagittal = argc > 1 ? 0 : 1;
  s.split_chords = argc > 1 ? 1 : 0;
  abc2macro(s, in, out);
  std::fflush(out);
  check_written(out);
  return 0;
}

}  // namespace tnv::bv
