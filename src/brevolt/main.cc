/*
 * Runs the converter on the standard streams and turns a fatal error or exhausted memory into a
 * message on standard error and an exit status.
 */
#include <cstdio>
#include <new>

#include "brevolt/brevolt.h"
#include "common/descriptors.h"
#include "common/fatal.h"
#include "common/outfile.h"

int main(int argc, char** argv) {
  tnv::open_standard_descriptors();
  int status = 0;
  try {
    status = tnv::bv::run_brevolt(argc, argv, stdin, stdout);
    tnv::flush_standard_output();
  } catch (const tnv::FatalError& e) {
    // A failed run leaves a file on standard output as it was.
    tnv::take_back_standard_output();
    std::fputs(e.what(), stderr);
    return e.status();
  } catch (const std::bad_alloc&) {
    tnv::take_back_standard_output();
    std::fputs(tnv::k_out_of_memory, stderr);
    return -1;
  }
  // A failed close turns even a successful run into -1.
  return tnv::close_standard_output() ? status : -1;
}
