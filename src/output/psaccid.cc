/*
 * Tells abcm2ps how to draw microtonal accidentals, through PostScript lines in the output. Each
 * stored numerator is rounded to a coarse fraction over abcm2ps_den, both fractions become codes,
 * and the fine code is bound to the coarse glyph. With abcm2ps_den at 4 the eighth-tone glyphs
 * must come first, because `load` looks its name up at once.
 */
#include "output/psaccid.h"

#include <climits>

#include "common/fatal.h"
#include "common/integers.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

int magnitude(int v) { return v == INT_MIN ? INT_MAX : (v < 0 ? -v : v); }

// One alias line: the glyph of the fine fraction num/d drawn as the coarse fraction qn over D.
// False when both have the same code and nothing is written.
bool write_alias(const Settings& s, FILE* out, int num, int d) {
  const int D = s.abcm2ps_den;
  const double x = static_cast<double>(num) / d * D;
  // Over 256 with D = 4, 100 gives 1.5625, so 2 quarters; 5 gives 0.08, so 0 and the glyph nt0.
  const int qn = round_away(x);
  const int a = sign(num);
  const int b = sign(qn);
  const int r = magnitude(num);
  int sn = magnitude(qn);
  int q = D;
  // Only halves and wholes are reduced: 2/4 becomes 1/2 (code 1 instead of 259), 4/4 becomes 1/1
  // (code 0 instead of 771).
  if (s.abcm2ps_reduction != 0) {
    if (2LL * sn == q && D % 2 == 0) sn = 1, q = 2;
    if (sn == q) sn = 1, q = 1;
  }
  const int e = microval(r, d);
  const int f = microval(sn, q);
  if (e == f) return false;
  // Beyond a whole semitone, as 8/1 from 2048/256, the line is reported but still written.
  if (q < sn) report("\nERROR: FIXME: print_ps_accid()\n       BAD QUANTIZATION!!!\n\n");
  std::fprintf(out, "%%%%postscript ");
  std::fprintf(out, "/%s%-5u ", a > 0 ? "sh" : "ft", static_cast<unsigned>(e));
  if (b != 0)
    std::fprintf(out, "/%s%-5u ", b > 0 ? "sh" : "ft", static_cast<unsigned>(f));
  else
    std::fprintf(out, "/nt0     ");
  std::fprintf(out, "load ! ");
  const std::string fine = format("%s%d/%d", a > 0 ? "^" : (a < 0 ? "_" : "="), r, d);
  std::fprintf(out, "%%  %10s", fine.c_str());
  std::fprintf(out, "  -->  %s", b > 0 ? "^" : (b < 0 ? "_" : "="));
  if (b != 0 && q != 1) std::fprintf(out, "%d/%d", sn, q);
  std::fprintf(out, "\n");
  return true;
}

}  // namespace

// Worked out in double because the product can exceed int; 100/256 gives 99 * 256 + 255 = 25599.
int microval(int n, int d) {
  return to_int((static_cast<double>(n) - 1.0) * 256.0 + (static_cast<double>(d) - 1.0));
}

int print_ps_accid(Settings& s, const NumeratorTable& fractions, FILE* out) {
  // The cut stays in the settings, and the stored numerators are not rescaled to it.
  if (s.denominator > 256) {
    report("\nERROR: den>256 IN print_ps_accid()\n\n");
    s.denominator = 256;
  }
  if (s.abcm2ps_den > 2 && s.abcm2ps_den != 4)
    report(
        "\nWARNING: `abcm2ps:' [ %d ] in print_ps_accid().\n         User should provide PostScript "
        "accidentals "
        "for abcmp2s.\n\n",
        s.abcm2ps_den);
  int count = 0;
  for (int i = 0; i < fractions.nnumerators; i++) {
    const int num = fractions.numerators[static_cast<size_t>(i)];
    if (write_alias(s, out, num, s.denominator)) count++;
  }
  return count;
}

void output_psacc(FILE* out) {
  // Printed through %s, so both percent signs of each line reach the output.
  static const char* const k_lines[] = {
      "%%postscript /up-arrow{M 2 -7 RL -4 0 RL fill}!",
      "%%postscript /dn-arrow{gsave T 180 rotate 0 0 up-arrow grestore}!",
      "%%postscript /sh3{2 copy nt0 exch 2 sub exch 14.5 add up-arrow}!",
      "%%postscript /ft3{2 copy nt0 exch 1.3 add exch 14.5 sub dn-arrow}!",
      "%%postscript /sh259/sh1 load !",
      "%%postscript /ft259/ft1 load !",
      "%%postscript /sh771/sh0 load !",
      "%%postscript /ft771/ft0 load !",
      "%%postscript /sh515{2 copy sh0 exch 1.2 sub exch 15 sub dn-arrow}!",
      "%%postscript /ft515{2 copy ft0 exch 1.8 sub exch 14 add up-arrow}!",
  };
  for (const char* line : k_lines) std::fprintf(out, "%s\n", line);
}

}  // namespace tnv
