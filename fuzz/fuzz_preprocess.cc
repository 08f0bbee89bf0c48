// Feeds arbitrary bytes to the abp preprocessor: the first byte chooses the target, the processing
// switches and the tuning, the rest is the abp text (directive lines included). The macro table
// holds the definitions of a small tuning. Fatal errors are expected outcomes; a number in the
// output that is not finite, or anything else, is a bug.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "common/fatal.h"
#include "fuzz/fuzz_common.h"
#include "options/options.h"
#include "output/definitions.h"
#include "preprocess/preprocess.h"

namespace {

// A tuning the first byte chooses: option lines, and how many degrees get scale lines.
struct Tuning {
  std::string_view options;
  int degrees;
};

// The tunings: names with a Sagittal column, equal and linear temperaments, other delimiters.
constexpr std::array<Tuning, 4> k_tunings = {{
    {"alias: 1 2\naliassagittal: 2\nrange: -24 24\n0.0 C /|\\C\n100.0 C# #C\n200.0 D D\n300.0 Eb bE\n"
     "400.0 E E\n500.0 F F\n600.0 F# #F\n700.0 G G\n800.0 Ab bA\n900.0 A A\n1000.0 Bb bB\n1100.0 B B\n",
     0},
    {"equaltemp: 31\nsagittalapprox: 31\nrange: 0 31\n", 31},
    {"lineartemp: 12 2/1 696.0\nmodnum: 1\n", 12},
    {"equaltemp: 72\nsagittaloct: 4\ndelim: < >\nabcm2ps: 12\n", 72},
}};

// Table entries a tuning's definitions do not give: an empty value, a name defined again, an
// empty name, a name with a blank.
constexpr std::pair<std::string_view, std::string_view> k_extra[] = {
    {"empty", ""}, {"C", "=c'"}, {"", "nameless"}, {"a b", "=a"}, {"/|\\C5", "^1/2C"},
};

// Builds the chosen tuning and fills the macro table from its definitions (written to nowhere).
void set_up(tnv::Settings& s, tnv::RunState& r, unsigned choice) {
  const Tuning& chosen = k_tunings[choice % k_tunings.size()];
  std::string tuning = tnv::fuzz::tuning_text(chosen.options, chosen.degrees);
  FILE* in = tnv::fuzz::read_stream(tuning);
  if (!in) return;
  tnv::input(s, r.reader, in);
  std::fclose(in);
  tnv::output(s, r, tnv::fuzz::null_output());
  for (const auto& [name, value] : k_extra) tnv::add_macrodef(r.macros, name, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = tnv::fuzz::as_text(data, size);
  if (tnv::fuzz::names_special_files(rest)) return 0;
  const unsigned flags = tnv::fuzz::take_byte(rest);
  std::string abp(rest);
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  tnv::RunState& r = tnv::fuzz::fresh_run();
  const tnv::Target target = flags & 1 ? tnv::Target::postscript : tnv::Target::midi;
  s.processfor = target;
  s.procsag = (flags >> 1) & 1;
  s.procmac = ((flags >> 2) & 1) ? 0 : 1;
  // The Sagittal font block is large: it is asked for by one input in eight.
  s.embed_sagittal_fmt = (flags >> 5) == 7 ? 1 : 0;
  FILE* in = tnv::fuzz::read_stream(abp);
  if (!in) return 0;
  try {
    // With an abp file named, the definitions go into the table only.
    s.inputabpfile = 1;
    set_up(s, r, (flags >> 3) & 3);
    tnv::fuzz::MemoryOutput out;
    tnv::preprocess(s, r, in, out.file(), target);
    tnv::fuzz::check_finite(abp, out.text());
  } catch (const tnv::FatalError&) {
  }
  std::fclose(in);
  return 0;
}
