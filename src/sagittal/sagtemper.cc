// The tempering of the primes in the current tuning or in the Sagittal approximation tuning.
#include "sagittal/sagtemper.h"

#include <cmath>

#include "sagittal/sagdata.h"
#include "sagittal/sagpitch.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// The tuning a tempering is taken from: the current one or the Sagittal approximation tuning.
struct Tuning {
  int equalt;
  int lineart;
  int modulo;
  double sclmodulo;
  double generator;
  const std::array<double, MAX_SCALE_SIZE>& scale;
};

// Each prime, reduced into one octave, takes the nearest step of the equal temperament.
void temper_equal(const Tuning& t, Temper& temper) {
  for (size_t i = 0; i < primes.size(); i++) {
    const double pure = f_mod(interv2cents(primes[i]), 1200.0);
    const int step = round_away(pure / t.scale[1]);
    temper[i] = t.scale[static_cast<size_t>(mod(step, t.modulo))] - pure;
  }
}

// A linear temperament tempers the octave by its period and the fifth by its generator. A
// generator given as a fourth stands for the fifth that completes it to the period.
void temper_linear(const Tuning& t, Temper& temper) {
  const double complement = t.sclmodulo - t.generator;
  const double fifth =
      std::fabs(complement - 700.0) < std::fabs(t.generator - 700.0) ? complement : t.generator;
  temper.fill(0.0);
  temper[0] = t.sclmodulo - 1200.0;
  temper[1] = fifth + t.sclmodulo - interv2cents(3.0);
}

// Fills temper from the equal or linear temperament t; any other tuning leaves it as it is.
void temper_of(const Tuning& t, Temper& temper) {
  if (t.equalt) {
    if (t.modulo >= 1 && t.modulo <= MAX_SCALE_SIZE) temper_equal(t, temper);
  } else if (t.lineart) {
    temper_linear(t, temper);
  }
}

}  // namespace

int set_temper(const Settings& s, Temper& temper) {
  temper_of({s.equalt, s.lineart, s.modulo, s.sclmodulo, s.generator, s.scale}, temper);
  return 0;
}

int prepare_sagittal(const Settings& s, Temper& temper) {
  if (!s.sagittal2scale) return set_temper(s, temper);
  // The approximation tuning, its equal scale built over a copy of the current one. A size the
  // scale cannot hold leaves an equal approximation without effect (temper_of).
  std::array<double, MAX_SCALE_SIZE> scale = s.scale;
  if (s.sag_modulo >= 1 && s.sag_modulo <= MAX_SCALE_SIZE)
    equaltempc(s.sag_modulo, s.sag_sclmodulo, scale.data());
  temper_of({s.sag_equalt, s.sag_lineart, s.sag_modulo, s.sag_sclmodulo, s.sag_generator, scale}, temper);
  return 0;
}

}  // namespace tnv
