#include <cstdio>

#include "brevolt/brevolt.h"
#include "common/fatal.h"

int main(int argc, char** argv) {
  try {
    return tnv::bv::run_brevolt(argc, argv, stdin, stdout);
  } catch (const tnv::FatalError& e) {
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return e.status();
  }
}
