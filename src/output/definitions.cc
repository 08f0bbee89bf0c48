#include "output/definitions.h"

#include <climits>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/abctoken.h"
#include "common/fatal.h"
#include "common/integers.h"
#include "common/lineio.h"
#include "common/notice.h"
#include "notation/alias.h"
#include "options/prepare.h"
#include "output/psaccid.h"
#include "output/tuningfiles.h"
#include "tuning/interval.h"
#include "tuning/pitch.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

// The degree that sounds for degree d: transp degrees higher.
int transposed(const Settings& s, int d) { return clamp_int(static_cast<long long>(d) + s.transp); }

// A column defines macros when it is listed in indalias (up to the first negative entry).
bool defining_column(const Settings& s, int column) {
  for (int c : s.indalias) {
    if (c < 0) break;
    if (c == column) return true;
  }
  return false;
}

// Every definition of the range takes room in the table, also one that undef: leaves without an
// entry, so that a range ends where it would with every entry stored: before the table overflows.
void make_room(const MacroTable& macros, int unstored) {
  if (macros.nmacrodefs + unstored >= k_max_macrodefs)
    fatal(-1, "\nERROR: DEFINITIONS OVERFULL (%d #defines)\n\n", macros.nmacrodefs + unstored + 1);
}

// The echo text of the input, framed by comment lines.
void write_echo(const Settings& s, FILE* out) {
  if (s.textbuflen <= 0) return;
  std::fprintf(out, "#\n# ===================={   START OF ECHO TEXT\n");
  for (int i = 0; i < s.textbuflen && i < static_cast<int>(s.textbuf.size()); i++)
    std::fprintf(out, "%s\n", s.textbuf[static_cast<size_t>(i)].c_str());
  std::fprintf(out, "# ====================}    END OF ECHO TEXT\n#\n");
}

// The tuning name and the accidental macros; returns how many definitions they count for.
int define_specials(const Settings& s, MacroTable& macros, FILE* out) {
  int count = 0;
  if (!s.sname.empty()) {
    std::fprintf(out, "#\n#define %s \"\"\n#\n", s.sname.c_str());
    add_macrodef(macros, s.sname.view(), "");
    count++;
  }
  if (s.accid_dmacros == 0) return count;
  // Each accidental is defined empty (positive setting) or as itself (negative setting).
  const bool empty = s.accid_dmacros > 0;
  const bool write = !s.inputabpfile;
  for (const char* accidental : {"^", "=", "_", "^^", "__"}) {
    if (write)
      std::fprintf(out, "#define %s%s%s %s\n", s.leftd.c_str(), accidental, s.rightd.c_str(),
                   empty ? "\"\"" : accidental);
    add_macrodef(macros, accidental, empty ? "" : accidental);
  }
  for (int i = 0; i < s.naccid && i < static_cast<int>(s.accid_def.size()); i++) {
    const MacroDef& a = s.accid_def[static_cast<size_t>(i)];
    if (write)
      std::fprintf(out, "#define %s%s%s %s\n", s.leftd.c_str(), a.name.c_str(), s.rightd.c_str(),
                   empty ? "\"\"" : a.value.c_str());
    add_macrodef(macros, a.name.view(), empty ? "" : a.value.view());
  }
  return count + 5 + s.naccid;
}

// A Sagittal replacement becomes a Sagittal macro reference, its hiding colon added or dropped.
std::string sagittal_reference(const Settings& s, const std::string& text) {
  std::string body = text;
  if (s.sagittalnoaccid) {
    if (body.empty() || body[0] != ':') body = ":" + body;
  } else if (s.sagittalvisibleaccid && !body.empty() && body[0] == ':') {
    body.erase(0, 1);
  }
  return std::string(s.leftd.view()) + body + std::string(s.rightd.view());
}

// The value of the definition of pitch q, named by degree d: a microtonal note, a twelve-tone note
// or the text of the replacement column.
std::string degree_value(const Settings& s, NumeratorTable& fractions, int q, int d) {
  const int target = transposed(s, d);
  if (s.replace < 0)
    return s.microtonal ? tonvelt(s, fractions, target) : abc(q, static_cast<int>(s.outputmode));
  std::string text;
  if (!s.replace_updown) {
    alias(s, text, mod(target, s.modulo), s.replace);
  } else {
    alias(s, text, target, s.replace);
    if (s.replace_abc) {
      fixabc(text);
      if (s.abcnoaccid) remove_accid(text);
    } else if (s.replace_sagittal) {
      text = sagittal_reference(s, text);
    }
  }
  return text;
}

// One definition: the line (without an abp file), the table entry and the frequency comment.
// unstored counts the definitions made without a table entry.
void define(const Settings& s, RunState& r, FILE* out, const std::string& name, int q, int d, int& unstored) {
  const bool write = !s.inputabpfile;
  if (write) std::fprintf(out, "#define %s%s%s ", s.leftd.c_str(), name.c_str(), s.rightd.c_str());
  if (!s.undef) {
    const std::string value = degree_value(s, r.fractions, q, d);
    if (write) std::fputs(value.c_str(), out);
    make_room(r.macros, unstored);
    add_macrodef(r.macros, name, value);
  } else {
    make_room(r.macros, unstored);
    unstored++;
  }
  if (s.scl >= 0 && s.outputfreq && !s.undef) {
    // A frequency beyond double range has no comment.
    const double f = pitch2freq(s, transposed(s, d));
    if (std::isfinite(f)) {
      std::fprintf(out, "\n#       %lf Hz\n# ", f);
      report("#       %lf Hz\n", f);
    }
  }
  if (write) std::fputs("\n", out);
}

// What one degree of the range yielded.
struct DegreeYield {
  int defined = 0;        // definitions
  bool reported = false;  // a missing replacement was reported
};

// The names whose missing replacement has been reported: far from degree 0 the octave marks stop
// growing, and every period of a wide range would repeat the same lines.
using Reported = std::unordered_set<std::string>;

// The definitions of every defining column of degree d, sounding as pitch q.
DegreeYield define_degree(const Settings& s, RunState& r, FILE* out, int q, int d, int& unstored, Reported& missing) {
  std::string name;
  const int n = alias(s, name, d, 100);
  DegreeYield yield;
  for (int column = 0; column < n; column++) {
    if (!defining_column(s, column)) continue;
    if (s.replace >= 0) {
      std::string replacement;
      alias(s, replacement, transposed(s, d), s.replace);
      if (replacement.empty()) {
        alias(s, name, d, column);
        if (missing.insert(name).second)
          report("\nERROR! MISSING REPLACEMENT FOR %s%s%s!\n\n", s.leftd.c_str(), name.c_str(),
                 s.rightd.c_str());
        yield.reported = true;
        continue;
      }
    }
    alias(s, name, d, column);
    if (name.empty()) continue;
    for (int c : s.abcalias) {
      if (c == column) {
        fixabc(name);
        break;
      }
    }
    define(s, r, out, name, q, d, unstored);
    yield.defined++;
  }
  return yield;
}

// Every pitch of the range with its degree number (only natural pitches in the diatonic mode);
// returns the number of definitions. What a degree yields depends on its scale line alone (the
// degree modulo the scale size): a whole period of degrees that defines nothing means that no
// degree of the range does, and the range ends there; a degree whose line yields nothing at all is
// passed over at once when it comes again. Otherwise the table's capacity ends a range that is too
// wide.
int define_range(const Settings& s, RunState& r, FILE* out) {
  long long d = s.scl < 0 ? static_cast<long long>(s.centro) + s.range[0] : s.range[0];
  if (s.replace < 0) d -= s.transp;
  std::vector<bool> silent(static_cast<size_t>(s.modulo), false);
  int count = 0;
  int unstored = 0;
  int idle = 0;  // degrees in a row that defined nothing
  Reported missing;
  for (long long q = s.amin; q <= s.amax && idle < s.modulo; q++) {
    if (s.outputmode == OutputMode::diatonic && !diatonic(static_cast<int>(q))) continue;
    const int degree = clamp_int(d++);
    const auto line = static_cast<size_t>(mod(degree, s.modulo));
    DegreeYield yield;
    if (!silent[line]) {
      yield = define_degree(s, r, out, static_cast<int>(q), degree, unstored, missing);
      silent[line] = yield.defined == 0 && !yield.reported;
    }
    count += yield.defined;
    idle = yield.defined > 0 ? 0 : idle + 1;
  }
  return count;
}

// The PostScript accidentals that abcm2ps needs for the fractions used.
void write_ps_sections(Settings& s, NumeratorTable& fractions, FILE* out) {
  if (s.scl < 0) return;
  if (s.abcm2ps_den == 4 && s.abcm2ps_psacc) {
    std::fprintf(out, "#\n# ===================={   START OF abcm2ps 1/8-TONE ACCIDENTALS\n");
    output_psacc(out);
    std::fprintf(out, "# ====================}    END OF abcm2ps 1/8-TONE ACCIDENTALS\n#\n");
  }
  if (s.abcm2ps_den == 0 || s.outputmode != OutputMode::microtonal) return;
  // Sagittal output for MIDI may use any fraction: all of them get an alias.
  if (s.procsag && s.processfor == Target::midi && s.denominator <= 256) {
    for (int i = 1; i <= s.denominator; i++) {
      storenumerator(fractions, -i);
      storenumerator(fractions, i);
    }
  }
  std::fprintf(out, "#\n# ===================={   START OF abcm2ps ACCIDENTALS\n");
  const int lines = print_ps_accid(s, fractions, out);
  std::fprintf(out, "# ====================}    END OF abcm2ps ACCIDENTALS  (TOTAL: %d)\n#\n", lines);
}

// The tuning files asked for; the first three need a microtonal tuning, the keyboard mapping not.
void write_tuning_files(const Settings& s) {
  if (s.scl < 0 && (s.timidity || s.snt || s.outscala)) {
    report("\nERROR: INDEFINED TUNING FOR:%s%s%s\n\n", s.timidity ? " `timidity:'" : "",
           s.snt ? " `snt:'" : "", s.outscala ? " `scala:'" : "");
  } else {
    if (s.timidity) output_timidity(s);
    if (s.snt) output_snt(s);
    if (s.outscala) output_scala(s);
  }
  if (s.outscalakbm) output_scalakbm(s);
}

}  // namespace

void add_macrodef(MacroTable& macros, std::string_view name, std::string_view value) {
  if (macros.nmacrodefs >= k_max_macrodefs)
    fatal(-1, "\nERROR: DEFINITIONS OVERFULL (%d #defines)\n\n", macros.nmacrodefs + 1);
  MacroDef& entry = macros.macrodef[static_cast<size_t>(macros.nmacrodefs++)];
  entry.name = name;
  entry.value = value;
}

int output(Settings& s, RunState& r, FILE* out) {
  prepare(s, r);
  std::fprintf(out, "#\n# File automatically generated by tonvelt %s\n#\n", k_notice);
  if (s.replace >= 0) s.outputfreq = 0;
  syncalias(s);
  write_echo(s, out);
  std::fprintf(out, "#\n# ===================={  START OF DEFINITIONS\n");
  int total = define_specials(s, r.macros, out);
  total += define_range(s, r, out);
  std::fprintf(out, "# ====================}   END OF DEFINITIONS  (TOTAL: %d)\n#\n", total);
  write_ps_sections(s, r.fractions, out);
  write_tuning_files(s);
  return 1;
}

}  // namespace tnv
