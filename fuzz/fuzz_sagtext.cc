// Feeds arbitrary lines to the Sagittal rewrites of ABC text: sagittalprocmac (Sagittal macro
// references, for PostScript or MIDI) and then, for MIDI, sagittalprocabc (code-form accidentals),
// as the preprocessor runs them. The first byte chooses the target and the tuning. No rewrite may
// write a number that is not finite, or change a line that holds nothing to rewrite. With a small
// macro table, expanding macros and converting Sagittal references in one pass must give what the
// two steps give one after the other, tell of the same references left as written, and say so
// whenever the text may hold a code form.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal.h"
#include "fuzz/fuzz_common.h"
#include "notation/alias.h"
#include "options/options.h"
#include "options/prepare.h"
#include "preprocess/expand.h"
#include "sagittal/sagmacro.h"
#include "sagittal/sagtext.h"
#include "tuning/scale.h"

namespace {

// A tuning the first byte chooses: option lines, and how many degrees get scale lines.
struct Tuning {
  std::string_view options;
  int degrees;
};

// The tunings (the meantone scale when there is no scale line), with snapping to the scale and
// without, and the ways snapped notes are written: names of the replacement column, plain notes,
// naturals, microtonal notes; a period so small that notes lie up to a million periods away.
constexpr std::array<Tuning, 12> k_tunings = {{
    {"", 0},
    {"equaltemp: 31\n", 31},
    {"equaltemp: 72\nsagittalapprox: 72\n", 72},
    {"lineartemp: 12 2/1 696.0\nden: 100\n", 12},
    {"equaltemp: 1200\nsagittalapprox: 53\n", 1200},
    {"equaltemp: 5\nsagittalbasefreq: 440 A\n", 5},
    {"equaltemp: 17\nabcm2ps: 8\nsagittalapprox: 696.578 1200.0\n", 17},
    {"equaltemp: 22\nsagittaloct: 0 -2\nden: 1\n", 22},
    {"equaltemp: 12\nsagittalapprox: 12\nreplace: 2\n0 C c\n1 C# ^c\n2 D .\n3 D# ^d\n4 E e\n5 F f\n"
     "6 F# ^f\n7 G g\n8 G# ^g\n9 A a\n10 A# ^a\n11 B b\n",
     0},
    {"equaltemp: 19\nsagittalapprox: 19\nchromatic: 1\n", 19},
    {"equaltemp: 31\nsagittalapprox: 31\ndiatonic: 1\ncentre: 62\n", 31},
    {"equaltemp: 12 0.01\nsagittalapprox: 12\n", 12},
}};

// A macro table whose values leave the references, annotations and comments of a line where they
// were: the names, some of them Sagittal-like, hold characters of references of every kind.
constexpr std::array<std::array<const char*, 2>, 5> k_macros = {{
    {"C5", "=C"},
    {"a", "^3/4c'"},
    {"1 [a", "_E,"},
    {"|) C", "x"},
    {"b", ""},
}};

// The one-pass conversion against the two steps, on a copy of the line.
void compare_with_two_steps(const tnv::Settings& s, tnv::RunState& r, std::string_view line,
                            tnv::Target target, const tnv::DegreeName& name) {
  for (const auto& [macro, value] : k_macros) {
    tnv::MacroDef& def = r.macros.macrodef[static_cast<size_t>(r.macros.nmacrodefs++)];
    def.name = macro;
    def.value = value;
  }
  const tnv::MacroIndex index(r.macros);
  if (!tnv::converts_in_one_pass(s, index)) std::abort();
  std::vector<std::string> told_two, told_one;
  const auto teller = [](std::vector<std::string>& told) {
    return tnv::LeftAsWritten([&told](std::string_view text, size_t open, std::string_view content) {
      // What decides whether the reference stands in an annotation or a comment, and its content.
      std::string marks;
      for (const char c : text.substr(0, open))
        if (c == '"' || c == '%' || c == '\\') marks += c;
      told.push_back(marks + "|" + std::string(content));
    });
  };
  const tnv::LeftAsWritten tell_two = teller(told_two), tell_one = teller(told_one);
  std::string two;
  tnv::expand_macros(s, index, line, two);
  tnv::sagittalprocmac(s, r, two, target, name, &tell_two);
  std::string one;
  tnv::SagittalNotes notes;
  const bool may_hold_codeform = tnv::expand_macros_and_sagittal(
      s, r, index, line, one, tnv::SagittalRefs{target, name, tell_one, notes});
  if (one != two || told_one != told_two) std::abort();
  if (!may_hold_codeform && tnv::has_accidental_slash(one)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = tnv::fuzz::as_text(data, size);
  const unsigned flags = tnv::fuzz::take_byte(rest);
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  tnv::RunState& r = tnv::fuzz::fresh_run();
  const tnv::Target target = flags & 1 ? tnv::Target::postscript : tnv::Target::midi;
  s.processfor = target;
  s.procsag = 1;
  const Tuning& chosen = k_tunings[(flags >> 1) % k_tunings.size()];
  std::string tuning = tnv::fuzz::tuning_text(chosen.options, chosen.degrees);
  std::string line(rest);
  try {
    FILE* in = tnv::fuzz::read_stream(tuning);
    if (!in) return 0;
    const int lines = tnv::input(s, r.reader, in);
    std::fclose(in);
    if (lines == 0 && !s.force_modulo) tnv::set_meantone(s, r.memo);
    tnv::prepare(s, r);
    const tnv::DegreeName name = [&s](std::string& text, int d) { tnv::alias(s, text, d, s.replace); };
    tnv::sagittalprocmac(s, r, line, target, name);
    // Traces would be written twice.
    if (!s.inspect && r.macros.nmacrodefs + k_macros.size() <= r.macros.macrodef.size())
      compare_with_two_steps(s, r, rest, target, name);
    if (target == tnv::Target::midi) tnv::sagittalprocabc(s, r.sagittal, line);
  } catch (const tnv::FatalError&) {
    return 0;
  }
  tnv::fuzz::check_finite(rest, line);
  // Text without a reference or a code form comes back unchanged, however long it is.
  if (rest.find_first_of("[/") == std::string_view::npos && line != rest) std::abort();
  return 0;
}
