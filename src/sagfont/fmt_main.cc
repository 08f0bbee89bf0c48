// Writes the Sagittal font block as a standalone abcm2ps format file, or with --abc as the block
// that goes inside an ABC file; with --maqam the same for the font of the makam, maqam and dastgah
// accidentals.
#include <cstdio>
#include <cstring>

#include "common/fatal.h"
#include "common/outfile.h"
#include "sagfont/maqamfont.h"
#include "sagfont/sagfont.h"

int main(int argc, char** argv) {
  bool abc = false, maqam = false;
  int i = 1;
  for (; i < argc - 1; i++) {
    if (std::strcmp(argv[i], "--abc") == 0) {
      abc = true;
    } else if (std::strcmp(argv[i], "--maqam") == 0) {
      maqam = true;
    } else {
      break;
    }
  }
  if (i != argc - 1) {
    std::fprintf(stderr, "usage: make_sagittal_fmt [--abc] [--maqam] FILE\n");
    return 2;
  }
  void (*const block)(FILE*) = maqam ? tnv::output_maqam_fmt : tnv::output_sagittal_fmt;
  const char* name = argv[argc - 1];
  try {
    // The file is replaced only once it is completely written.
    FILE* out = tnv::open_output(name, "", "");
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
    if (abc) {
      block(out);
    } else {
      tnv::output_fmt_file(out, block);
    }
    tnv::commit_outputs();
  } catch (const tnv::FatalError& e) {
    tnv::discard_outputs();
    std::fprintf(stderr, "%s", e.what());
    return 1;
  }
  return 0;
}
