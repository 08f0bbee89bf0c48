// Feeds arbitrary lines to the Sagittal rewrites of ABC text: sagittalprocmac (Sagittal macro
// references, for PostScript or MIDI) and then, for MIDI, sagittalprocabc (code-form accidentals),
// as the preprocessor runs them. The first byte chooses the target and the tuning. No rewrite may
// write a number that is not finite.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "driver/options.h"
#include "fuzz/fuzz_common.h"
#include "sagittal/sagittal.h"
#include "tuning/scale.h"

namespace {

// The tunings the first byte chooses from, as option lines (the meantone scale when no size).
constexpr std::array<std::string_view, 8> k_tunings = {
    "",
    "equaltemp: 31\n",
    "equaltemp: 72\nsagittalapprox: 72\n",
    "lineartemp: 12 2/1 696.0\nden: 100\n",
    "equaltemp: 1200\nsagittalapprox: 53\n",
    "equaltemp: 5\nsagittalbasefreq: 440 A\n",
    "equaltemp: 17\nabcm2ps: 8\nsagittalapprox: 696.578 1200.0\n",
    "equaltemp: 22\nsagittaloct: 0 -2\nden: 1\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = tnv::fuzz::as_text(data, size);
  const unsigned flags = tnv::fuzz::take_byte(rest);
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  const int target = flags & 1;
  s.processfor = target;
  s.procsag = 1;
  std::string tuning(k_tunings[(flags >> 1) % k_tunings.size()]);
  std::string line(rest);
  try {
    FILE* in = tnv::fuzz::read_stream(tuning);
    if (!in) return 0;
    const int lines = tnv::input(s, in);
    std::fclose(in);
    if (lines == 0 && !s.force_modulo) tnv::set_meantone(s);
    tnv::prepare(s);
    tnv::sagittalprocmac(s, line, target);
    if (target == 0) tnv::sagittalprocabc(s, line);
  } catch (const tnv::FatalError&) {
    return 0;
  }
  tnv::fuzz::check_finite(rest, line);
  return 0;
}
