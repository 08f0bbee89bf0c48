#include <cstdio>
#include <memory>

#include "common/fatal.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  auto settings = std::make_unique<tnv::Settings>();
  try {
    return tnv::run_tonvelt(*settings, argc, argv);
  } catch (const tnv::FatalError& e) {
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return e.status();
  }
}
