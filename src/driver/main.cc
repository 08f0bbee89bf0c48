#include <cstdio>
#include <memory>
#include <new>

#include "common/descriptors.h"
#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  tnv::open_standard_descriptors();
  int status = 0;
  try {
    // What was asked, and what the run builds for itself.
    auto settings = std::make_unique<tnv::Settings>();
    auto run = std::make_unique<tnv::RunState>();
    status = tnv::run_tonvelt(*settings, *run, argc, argv);
    tnv::flush_standard_output();
  } catch (const tnv::FatalError& e) {
    // A failed run replaces no file: its temporaries go.
    tnv::discard_outputs();
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return e.status();
  } catch (const std::bad_alloc&) {
    tnv::discard_outputs();
    std::fflush(stdout);
    std::fputs(tnv::k_out_of_memory, stderr);
    return -1;
  }
  return tnv::close_standard_output() ? status : -1;
}
