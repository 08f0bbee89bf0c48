// Writes the Sagittal font block as a standalone abcm2ps format file.
#include <cstdio>

#include "common/fatal.h"
#include "sagfont/sagfont.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sagittal_fmt FILE\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  int status = 0;
  try {
    tnv::output_sagittal_fmt_file(out);
  } catch (const tnv::FatalError& e) {
    std::fprintf(stderr, "%s", e.what());
    status = 1;
  }
  return std::fclose(out) == 0 ? status : 1;
}
