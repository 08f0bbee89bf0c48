// Writes the Sagittal font block as a standalone abcm2ps format file, or with --abc as the block
// that goes inside an ABC file.
#include <cstdio>
#include <cstring>

#include "common/fatal.h"
#include "sagfont/sagfont.h"

int main(int argc, char** argv) {
  const bool abc = argc == 3 && std::strcmp(argv[1], "--abc") == 0;
  if (argc != 2 && !abc) {
    std::fprintf(stderr, "usage: make_sagittal_fmt [--abc] FILE\n");
    return 2;
  }
  const char* name = argv[argc - 1];
  FILE* out = std::fopen(name, "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", name);
    return 1;
  }
  int status = 0;
  try {
    if (abc) {
      tnv::output_sagittal_fmt(out);
    } else {
      tnv::output_sagittal_fmt_file(out);
    }
  } catch (const tnv::FatalError& e) {
    std::fprintf(stderr, "%s", e.what());
    status = 1;
  }
  return std::fclose(out) == 0 ? status : 1;
}
