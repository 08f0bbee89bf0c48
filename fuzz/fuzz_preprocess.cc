// Feeds arbitrary bytes to the abp preprocessor: the first byte chooses the target, the processing
// switches and the tuning, the rest is the abp text (directive lines included). The macro table
// comes from a small tuning. Fatal errors are expected outcomes; anything else is a bug.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "common/fatal.h"
#include "driver/options.h"
#include "fuzz/fuzz_common.h"
#include "notation/alias.h"
#include "preprocess/preprocess.h"
#include "tuning/scale.h"

namespace {

// The tunings the first byte chooses from: option lines, then the scale lines of their degrees.
constexpr std::array<std::string_view, 4> k_tunings = {
    "alias: 1 2\naliassagittal: 2\n0.0 C C5\n100.0 C# #C5\n200.0 D D5\n300.0 Eb bE5\n400.0 E E5\n"
    "500.0 F F5\n600.0 F# #F5\n700.0 G G5\n800.0 Ab bA5\n900.0 A A5\n1000.0 Bb bB5\n1100.0 B B5\n",
    "equaltemp: 31\nsagittalapprox: 31\n",
    "lineartemp: 12 2/1 696.0\n",
    "equaltemp: 72\nsagittaloct: 4\ndelim: < >\n",
};

// Macro names and values as the definitions of a small tuning give them: plain, microtonal and
// Sagittal names, one empty value and a name defined twice.
constexpr std::pair<std::string_view, std::string_view> k_table[] = {
    {"C5", "=C"},          {"C#5", "^C"}, {"D5", "=D"},        {"Eb5", "_E"},       {"E5", "^1/4E"},
    {"F5", "_1024/4096F"}, {"G5", "=G"},  {"A5", "=A"},        {"B5", "_1/2B"},     {"C6", "=c"},
    {"C4", "=C,"},         {"C'", "=c"},  {"D/|\\5", "^1/2D"}, {"E\\!/5", "_1/2E"}, {"G/|5", "^/154G"},
    {"A|)5", "^/156A"},    {"empty", ""}, {"C5", "=c'"},       {"", "nameless"},    {"a b", "=a"},
};

// Builds the chosen tuning and fills the macro table; false when the tuning was refused.
bool set_up(tnv::Settings& s, unsigned choice) {
  std::string tuning(k_tunings[choice % k_tunings.size()]);
  FILE* in = tnv::fuzz::read_stream(tuning);
  if (!in) return false;
  if (tnv::input(s, in) == 0 && !s.force_modulo) tnv::set_meantone(s);
  std::fclose(in);
  tnv::syncalias(s);
  tnv::prepare(s);
  for (const auto& [name, value] : k_table) {
    s.macrodef[static_cast<size_t>(s.nmacrodefs)].name = name;
    s.macrodef[static_cast<size_t>(s.nmacrodefs)].value = value;
    s.nmacrodefs++;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = tnv::fuzz::as_text(data, size);
  if (tnv::fuzz::names_special_files(rest)) return 0;
  const unsigned flags = tnv::fuzz::take_byte(rest);
  std::string abp(rest);
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  const int target = flags & 1;
  s.processfor = target;
  s.procsag = (flags >> 1) & 1;
  s.procmac = ((flags >> 2) & 1) ? 0 : 1;
  // The Sagittal font block is large: it is asked for by one input in eight.
  s.embed_sagittal_fmt = (flags >> 5) == 7 ? 1 : 0;
  FILE* in = tnv::fuzz::read_stream(abp);
  if (!in) return 0;
  try {
    if (set_up(s, (flags >> 3) & 3)) {
      s.inputabpfile = 1;
      tnv::preprocess(s, in, tnv::fuzz::null_output(), target);
    }
  } catch (const tnv::FatalError&) {
  }
  std::fclose(in);
  return 0;
}
