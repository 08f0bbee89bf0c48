#include "tuning/interval.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace tnv {

int to_int(double x) {
  if (!std::isfinite(x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

namespace {

// Periods a value may lie outside 0..period and still be folded one period at a time.
constexpr double k_fold_steps = 4.0;

// Folds v into 0..period by whole periods (the period itself stays); non-finite values are kept.
double fold(double v, double period) {
  if (!std::isfinite(v) || !(period > 0)) return v;
  const double wide = v;
  if (v < -period || v > 2 * period) v -= std::floor(v / period) * period;
  // Where v is too many periods away for the quotient to be exact (or it overflows), what is left
  // can lie many periods off, and adding a period may not even change it: the exact remainder
  // folds it instead.
  if (!(std::fabs(v) <= k_fold_steps * period)) v = std::fmod(wide, period);
  while (v < 0) v += period;
  while (v > period) v -= period;
  return v;
}

}  // namespace

int mod(int value, int modulus) {
  if (modulus <= 1) return 0;
  int r = value % modulus;
  while (r < 0) r += modulus;
  return r;
}

int diatonic(int n) {
  switch (mod(n, 12)) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
      return 1;
    default:
      return 0;
  }
}

double f_mod(double value, double modulus) {
  const double q = value / modulus;
  const int k = to_int(q);
  return fold((q - k) * modulus, modulus);
}

int equaltempc(int n, double period, double* out) {
  const double step = period / n;
  for (int i = 0; i < n; i++) out[i] = i * step;
  return n;
}

int lineartempc(int n, double period, double generator, int offset, double* out) {
  if (n == 0) return 0;
  const double p = std::fabs(period);
  const double g = fold(generator, p);
  for (int i = 0; i < n; i++) out[i] = fold(static_cast<double>(i - offset) * g, p);
  std::qsort(out, static_cast<size_t>(n), sizeof(double), fcompare);
  return n;
}

int fcompare(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a);
  const double y = *static_cast<const double*>(b);
  if (x == y) return 0;
  return x > y ? 1 : -1;
}

double interv2cents(double ratio) { return 1200.0 * std::log(ratio) / std::log(2.0); }

double cents2interv(double cents) { return std::pow(2.0, cents / 1200.0); }

int cents2frac(double cents, int denominator) { return round_away(cents / 100.0 * denominator); }

double freq2midi(double freq, double ref) { return 12.0 * std::log2(freq / (ref * std::pow(2.0, -5.75))); }

double midi2freq(double midi, double ref) { return std::pow(2.0, (midi - 69.0) / 12.0) * ref; }

int nearestdiat(double x) {
  if (!std::isfinite(x)) return 60;
  int lo = to_int(std::floor(x + 0.5));
  int hi = to_int(std::ceil(x - 0.5));
  while (!diatonic(lo)) lo--;
  while (!diatonic(hi)) hi++;
  const int d1 = to_int(std::fabs(lo - x));
  const int d2 = to_int(std::fabs(hi - x));
  return d1 > d2 ? hi : lo;
}

}  // namespace tnv
