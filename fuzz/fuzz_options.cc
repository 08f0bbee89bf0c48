// Feeds arbitrary bytes to the tonvelt input reader (every line through get_option) and then to
// get_option as a command-line argument. Fatal errors are expected outcomes; anything else is a bug.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/fatal.h"
#include "driver/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto s = std::make_unique<tnv::Settings>();
  tnv::initialize(*s);
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  FILE* in = fmemopen(text.data(), text.size(), "r");
  if (!in) return 0;
  try {
    tnv::input(*s, in);
    std::string line = text.substr(0, text.find('\n'));
    tnv::get_option(*s, line);
    tnv::replay_block(*s);
  } catch (const tnv::FatalError&) {
  }
  std::fclose(in);
  return 0;
}
