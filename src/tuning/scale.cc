#include "tuning/scale.h"

#include <cmath>
#include <cstddef>

#include "common/fatal.h"
#include "common/integers.h"
#include "tuning/interval.h"
#include "tuning/pitch.h"

namespace tnv {

namespace {

// Forgets the kept source after a new scale was written straight into scale.
void new_source(PrepareMemo& memo) {
  memo.source_kept = false;
  memo.scale_origin.valid = false;
}

}  // namespace

int set_meantone(Settings& s, PrepareMemo& memo) {
  static const double k_meantone[12] = {0, 86, 196, 306, 392, 502, 588, 698, 784, 894, 1004, 1090};
  s.modulo = 12;
  s.sclmodulo = 1200.0;
  s.scl = k_scl_computed;
  for (int i = 0; i < 12; i++) s.scale[at(i)] = k_meantone[i];
  new_source(memo);
  return 1;
}

int set_pythagorean(Settings& s, PrepareMemo& memo) {
  s.modulo = 12;
  s.sclmodulo = 1200.0;
  s.scl = k_scl_computed;
  lineartempc(12, 1200.0, interv2cents(1.5), 3, s.scale.data());
  new_source(memo);
  return 1;
}

int set_basefreq(Settings& s) {
  // After the first preparation the base degree is 0 and its pitch is found once.
  const double f0 = pitch2freq(s, 0);
  const double r = (s.basepitch == 0 ? f0 : pitch2freq(s, s.basepitch)) / f0;
  // A degree periods beyond the range of a double leaves no usable base frequency.
  if (!std::isfinite(s.basefreq / r) || !(s.basefreq / r > 0))
    fatal(-1, "\nERROR: Bad `basefreq:' degree %d\n\n", s.basepitch);
  s.basefreq = s.basefreq / r;
  s.basepitch = 0;
  return 1;
}

}  // namespace tnv
