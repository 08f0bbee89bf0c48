// The tempering of the primes in the current tuning or in the Sagittal approximation tuning.
#include "sagittal/sagtemper.h"

#include <cmath>

#include "sagittal/sagdata.h"
#include "sagittal/sagpitch.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// Rounds half away from zero, as the steps of a temperament are counted.
int round_away(double x) { return x > 0 ? to_int(x + 0.5) : to_int(x - 0.5); }

// Each prime, reduced into one octave, takes the nearest step of the equal temperament.
void temper_equal(Settings& s) {
  for (size_t i = 0; i < primes.size(); i++) {
    const double pure = f_mod(interv2cents(primes[i]), 1200.0);
    const int step = round_away(pure / s.scale[1]);
    s.temper[i] = s.scale[static_cast<size_t>(mod(step, s.modulo))] - pure;
  }
}

// A linear temperament tempers the octave by its period and the fifth by its generator. A
// generator given as a fourth stands for the fifth that completes it to the period.
void temper_linear(Settings& s) {
  const double complement = s.sclmodulo - s.generator;
  const double fifth =
      std::fabs(complement - 700.0) < std::fabs(s.generator - 700.0) ? complement : s.generator;
  s.temper.fill(0.0);
  s.temper[0] = s.sclmodulo - 1200.0;
  s.temper[1] = fifth + s.sclmodulo - interv2cents(3.0);
}

}  // namespace

int set_temper(Settings& s) {
  if (s.equalt) {
    if (s.modulo >= 1 && s.modulo <= MAX_SCALE_SIZE) temper_equal(s);
  } else if (s.lineart) {
    temper_linear(s);
  }
  return 0;
}

int prepare_sagittal(Settings& s) {
  if (!s.sagittal2scale) return set_temper(s);

  // Put the approximation tuning in place of the current one for the time of set_temper.
  const auto scale = s.scale;
  const double sclmodulo = s.sclmodulo, generator = s.generator;
  const int modulo = s.modulo, equalt = s.equalt, lineart = s.lineart;
  s.sclmodulo = s.sag_sclmodulo;
  s.modulo = s.sag_modulo;
  s.generator = s.sag_generator;
  s.equalt = s.sag_equalt;
  s.lineart = s.sag_lineart;
  // A size the scale cannot hold leaves an equal approximation without effect (set_temper).
  if (s.modulo >= 1 && s.modulo <= MAX_SCALE_SIZE) equaltempc(s.modulo, s.sclmodulo, s.scale.data());
  set_temper(s);

  s.scale = scale;
  s.sclmodulo = sclmodulo;
  s.modulo = modulo;
  s.generator = generator;
  s.equalt = equalt;
  s.lineart = lineart;
  return 0;
}

}  // namespace tnv
