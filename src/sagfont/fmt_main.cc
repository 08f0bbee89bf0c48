// Writes the Sagittal font block as a standalone abcm2ps format file, or with --abc as the block
// that goes inside an ABC file.
#include <cstdio>
#include <cstring>

#include "common/fatal.h"
#include "common/outfile.h"
#include "sagfont/sagfont.h"

int main(int argc, char** argv) {
  const bool abc = argc == 3 && std::strcmp(argv[1], "--abc") == 0;
  if (argc != 2 && !abc) {
    std::fprintf(stderr, "usage: make_sagittal_fmt [--abc] FILE\n");
    return 2;
  }
  const char* name = argv[argc - 1];
  try {
    // The file is replaced only once it is completely written.
    FILE* out = tnv::open_output(name, "", "");
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
    if (abc) {
      tnv::output_sagittal_fmt(out);
    } else {
      tnv::output_sagittal_fmt_file(out);
    }
    tnv::commit_outputs();
  } catch (const tnv::FatalError& e) {
    tnv::discard_outputs();
    std::fprintf(stderr, "%s", e.what());
    return 1;
  }
  return 0;
}
