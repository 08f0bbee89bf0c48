// Feeds arbitrary bytes to the tonvelt input reader (every line through get_option), then its first
// line to get_option as a command-line argument, then builds the scale and writes the definitions
// as a run does. Fatal errors are expected outcomes; a number in the definitions that is not
// finite, or anything else, is a bug.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/fatal.h"
#include "driver/options.h"
#include "fuzz/fuzz_common.h"
#include "output/definitions.h"
#include "tuning/scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(tnv::fuzz::as_text(data, size));
  if (tnv::fuzz::names_special_files(text)) return 0;
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  FILE* in = tnv::fuzz::read_stream(text);
  if (!in) return 0;
  try {
    if (tnv::input(s, in) == 0 && !s.force_modulo) tnv::set_meantone(s);
    std::string line = text.substr(0, text.find('\n'));
    tnv::get_option(s, line);
    tnv::prepare(s);
    if (!tnv::fuzz::asks_for_side_files(text)) {
      tnv::fuzz::MemoryOutput out;
      tnv::output(s, out.file());
      tnv::fuzz::check_finite(text, out.text());
    }
  } catch (const tnv::FatalError&) {
  }
  std::fclose(in);
  return 0;
}
