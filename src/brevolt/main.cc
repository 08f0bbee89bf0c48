/*
 * Runs the filter on the standard streams and turns its result or a FatalError into the exit
 * status.
 */
#include <cstdio>

#include "brevolt/brevolt.h"
#include "common/fatal.h"
#include "common/outfile.h"

int main(int argc, char** argv) {
  int status = 0;
  try {
    status = tnv::bv::run_brevolt(argc, argv, stdin, stdout);
    tnv::flush_standard_output();
  } catch (const tnv::FatalError& e) {
    // Output still buffered goes out ahead of the message.
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return e.status();
  }
  return tnv::close_standard_output() ? status : -1;
}
