/*
 * Turns one run into an exit status: a FatalError drops the temporaries before its message is
 * printed, and a failed close of standard output gives -1.
 */
#include <cstdio>
#include <memory>

#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  auto settings = std::make_unique<tnv::Settings>();
  int status = 0;
  try {
    status = tnv::run_tonvelt(*settings, argc, argv);
    tnv::flush_standard_output();
  } catch (const tnv::FatalError& e) {
    // A failed run replaces no file: its temporaries go.
    tnv::discard_outputs();
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return e.status();
  }
  return tnv::close_standard_output() ? status : -1;
}
