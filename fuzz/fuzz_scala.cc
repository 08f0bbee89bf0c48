// Feeds arbitrary bytes to the Scala scale reader as the text of a .scl file. Every pitch it keeps
// must be a finite number of cents, and so must the period; a period below unison ends the run, an
// expected outcome.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fatal.h"
#include "fuzz/fuzz_common.h"
#include "tuning/scala.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(tnv::fuzz::as_text(data, size));
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  FILE* in = tnv::fuzz::read_stream(text);
  if (!in) return 0;
  int n = 0;
  try {
    n = tnv::readscalafile(s, in, "fuzz.scl");
  } catch (const tnv::FatalError&) {
    std::fclose(in);
    return 0;
  }
  std::fclose(in);
  if (n < 0 || n >= tnv::MAX_SCALE_SIZE) std::abort();
  for (int i = 0; i <= n; i++)
    if (!std::isfinite(s.scale[static_cast<size_t>(i)])) std::abort();
  if (!std::isfinite(s.sclmodulo)) std::abort();
  return 0;
}
