#include "options/prepare.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/fatal.h"
#include "common/fileid.h"
#include "common/integers.h"
#include "options/midirange.h"
#include "options/options.h"
#include "sagittal/sagtemper.h"
#include "tuning/interval.h"
#include "tuning/pitch.h"
#include "tuning/scala.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

// The widest period in cents: the 124 octaves over which ABC writes notes.
constexpr double k_max_period_cents = 124 * 1200.0;

// Steps 2 to 4: the output mode and the Sagittal font request agree with the other settings.
void settle_mode(Settings& s) {
  if (s.outputmode != OutputMode::replacement) s.replace = -1;
  // Microtonal output without a scale falls back to plain twelve-tone notes.
  if (s.outputmode == OutputMode::microtonal && s.scl < 0)
    s.outputmode = OutputMode::chromatic, s.microtonal = 0;
  if (s.embed_sagittal_fmt && s.procsag && s.processfor != Target::postscript) {
    if (!s.easysag)
      report("WARNING: Option `-e' only works when preprocessing Sagittal for PostScript (-P).\n");
    s.embed_sagittal_fmt = 0;
  }
}

// True when the output is the named input: the output file by name or by identity, or standard
// output when it is a regular file (tonvelt -Msong.abp >> song.abp would read back what it writes).
bool is_output(const Settings& s, const char* name) {
  if (!s.outputtofile) return is_regular_file(stdout) && same_file(stdout, name);
  return s.outfile == name || same_file(s.outfile.c_str(), name);
}

// Step 5: the output file must not be one of the files this run reads. The names are compared
// again only when one of them has changed.
void refuse_same_files(const Settings& s, PrepareMemo& memo) {
  const bool abp = s.inputabpfile && !s.abpfile.empty();
  const bool in = s.inputfromfile && !s.infile.empty() && s.infile != "-";
  const bool scala = s.inputscala && !s.scala_input_file.empty();
  const std::string_view output = s.outputtofile ? s.outfile.view() : std::string_view("\n(standard output)");
  const std::pair<bool, std::string_view> inputs[] = {
      {abp, s.abpfile.view()}, {in, s.infile.view()}, {scala, s.scala_input_file.view()}};
  // The names as they are remembered: the output, then a line for each input (empty when unused).
  // This runs for every directive of an abp file, so they are compared in place first.
  std::string_view checked = memo.checked_files;
  bool same = checked.starts_with(output);
  checked.remove_prefix(same ? output.size() : 0);
  for (const auto& [used, name] : inputs) {
    const std::string_view shown = used ? name : std::string_view();
    same =
        same && checked.size() > shown.size() && checked[0] == '\n' && checked.substr(1).starts_with(shown);
    checked.remove_prefix(same ? 1 + shown.size() : 0);
  }
  if (same && checked.empty()) return;
  std::string names(output);
  for (const auto& [used, name] : inputs) (names += '\n') += used ? name : std::string_view();
  for (auto [used, name] : {std::pair{abp, &s.abpfile}, {in, &s.infile}, {scala, &s.scala_input_file}}) {
    if (!used || !is_output(s, name->c_str())) continue;
    // Standard output has no name of its own: the message names the input it is.
    fatal(-1, "\nERROR: INPUT AND OUTPUT FILES ARE THE SAME: `%s'\n\n",
          s.outputtofile ? s.outfile.c_str() : name->c_str());
  }
  memo.checked_files = names;
}

// Step 6: settings no scale can be built from.
void refuse_impossible(const Settings& s, PrepareMemo& memo) {
  if (s.sclmodulo == 0.0) fatal(-1, "\nERROR: prepare(): Cannot continue: sclmodulo==0.0 (1/1)\n\n");
  // A period so small that its ratio is 1/1 in double precision is no period either. The ratio is
  // worked out again only for a period other than the last one found good.
  if (s.sclmodulo != memo.checked_period && cents2interv(std::fabs(s.sclmodulo)) == 1.0)
    fatal(-1, "\nERROR: prepare(): Cannot continue: period of %g cents too small (ratio 1/1)\n\n",
          s.sclmodulo);
  memo.checked_period = s.sclmodulo;
  // ABC writes notes over 124 octaves (61 octave marks either way of the middle): beyond that not
  // even degree 0 of two neighbouring periods can both be written.
  if (std::fabs(s.sclmodulo) > k_max_period_cents)
    fatal(-1, "\nERROR: prepare(): Cannot continue: period of %g cents too large (more than %g cents)\n\n",
          s.sclmodulo, k_max_period_cents);
  if (s.modulo <= 0) fatal(-1, "\nERROR: prepare(): Cannot continue: modulo<=0\n\n");
  if (s.modulo > MAX_SCALE_SIZE)
    fatal(-1, "\nERROR: prepare(): Cannot continue: modulo>%d (MAX_SCALE_SIZE)\n\n", MAX_SCALE_SIZE);
}

ScaleOrigin origin_of(const Settings& s) {
  ScaleOrigin o;
  o.valid = true;
  o.equalt = s.equalt, o.lineart = s.lineart, o.inputscala = s.inputscala;
  o.force_modulo = s.force_modulo, o.modulo = s.modulo, o.keymodulation = mod(s.keymodulation, s.modulo);
  o.sclmodulo = s.sclmodulo, o.generator = s.generator;
  o.scala_input_file = s.scala_input_file;
  return o;
}

// True when the settings are those the scale was last built from (compared in place: prepare runs
// after every directive line, and the file name need not be copied to be compared).
bool same_origin(const ScaleOrigin& a, const Settings& s) {
  return a.valid && a.equalt == s.equalt && a.lineart == s.lineart && a.inputscala == s.inputscala &&
         a.force_modulo == s.force_modulo && a.modulo == s.modulo &&
         a.keymodulation == mod(s.keymodulation, s.modulo) && a.sclmodulo == s.sclmodulo &&
         a.generator == s.generator && a.scala_input_file.view() == s.scala_input_file.view();
}

// Steps 7 and 8: a temperament or a Scala file, built afresh into scale and kept as the source.
// A scale that comes from elsewhere (scale lines, the built-in default) is kept as it first stood.
void build_source(Settings& s, PrepareMemo& memo) {
  const bool builds = s.equalt || s.lineart || s.inputscala;
  if (s.equalt) {
    equaltempc(s.modulo, s.sclmodulo, s.scale.data());
    s.scl = k_scl_computed;
  } else if (s.lineart) {
    lineartempc(s.modulo, s.sclmodulo, s.generator, s.lineart > 0 ? s.lineart : 0, s.scale.data());
    s.scl = k_scl_computed;
  }
  if (s.inputscala) {
    const int n = readscalafile(s, s.scala_input_file.c_str());
    if (!s.force_modulo) s.modulo = n;
    s.scl = k_scl_computed;
  }
  if (builds || !memo.source_kept) memo.source_scale = s.scale;
  memo.source_kept = true;
}

// Folds a pitch into 0 .. sclmodulo by at most one period either way.
double fold_once(double v, double period) {
  if (v >= period) v -= period;
  if (v < 0) v += period;
  return v;
}

// Step 11: scale = the source rotated so that its degree k becomes degree 0.
void rotate_for_key(Settings& s, const PrepareMemo& memo) {
  const int k = s.keymodulation;
  const int n = s.modulo < MAX_SCALE_SIZE ? s.modulo : MAX_SCALE_SIZE;
  const auto& src = memo.source_scale;
  if (k == 0) {
    for (int i = 0; i < n; i++) s.scale[at(i)] = src[at(i)];
    return;
  }
  const double d = src[at(k)];
  for (int i = 0; i < n; i++) {
    const double t = fold_once(src[at(mod(i + k, n))], s.sclmodulo);
    s.scale[at(i)] = fold_once(t - d, s.sclmodulo);
  }
}

// The natural note `steps` naturals above (or below, when negative) the natural note n.
int step_naturals(int n, long long steps) {
  static const int k_naturals[7] = {0, 2, 4, 5, 7, 9, 11};
  const int pc = mod(n, 12);
  int index = 0;
  while (k_naturals[index] != pc) index++;
  const long long octave = (static_cast<long long>(n) - pc) / 12;
  const long long target = octave * 7 + index + steps;
  const long long q = target >= 0 ? target / 7 : -((-target + 6) / 7);
  return clamp_int(q * 12 + k_naturals[target - q * 7]);
}

// Steps 9 and 10: the range of MIDI notes; the diatonic mode counts natural notes only.
void set_range(Settings& s) {
  s.amin = clamp_int(static_cast<long long>(s.centro) + s.range[0]);
  s.amax = clamp_int(static_cast<long long>(s.centro) + s.range[1]);
  if (s.outputmode != OutputMode::diatonic) return;
  while (!diatonic(s.centro)) s.centro++;
  const long long below = s.ambito[0] < 0 ? -static_cast<long long>(s.ambito[0]) : s.ambito[0];
  const long long above = s.ambito[1] < 0 ? -static_cast<long long>(s.ambito[1]) : s.ambito[1];
  s.amin = step_naturals(s.centro, -below);
  s.amax = step_naturals(s.centro, above);
}

// Step 15: the scale on standard error, degree 0 left out and the period last.
void print_scale(const Settings& s) {
  report("\nSCALE DATA (size=%d):\n\n", s.modulo);
  for (int i = 1; i < s.modulo && i < MAX_SCALE_SIZE; i++) report("%10.3lf\n", s.scale[at(i)]);
  report("%10.3lf\n", s.sclmodulo);
  report("\n");
}

}  // namespace

int prepare(Settings& s, RunState& r) {
  replay_block(s, r.reader);
  settle_mode(s);
  refuse_same_files(s, r.memo);
  refuse_impossible(s, r.memo);
  // The scale is built and rotated again only when a setting it comes from has changed.
  const bool unchanged = r.memo.source_kept && same_origin(r.memo.scale_origin, s);
  if (!unchanged) build_source(s, r.memo);
  if (s.equalt || s.lineart || s.inputscala) s.scl = k_scl_computed;
  s.keymodulation = mod(s.keymodulation, s.modulo);
  if (!unchanged) {
    rotate_for_key(s, r.memo);
    r.memo.scale_origin = origin_of(s);
  }
  if (s.scl >= 0) set_basefreq(s);
  set_definition_range(s, r.memo, !unchanged);
  set_range(s);
  prepare_sagittal(s, r.sagittal.temper);
  if (s.replace >= 0 && s.scl < 0) s.centro = 0;
  if (s.inspect && s.scl >= 0) print_scale(s);
  return 1;
}

}  // namespace tnv
