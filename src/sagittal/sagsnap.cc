#include "sagittal/sagsnap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tuning/interval.h"
#include "tuning/pitch.h"

namespace tnv {

namespace {

// Distance in cents between a degree's frequency and fa, as the search measures it.
double distance(double f, double fa) { return std::fabs(interv2cents(f / fa)); }

// Makes the index of the scale again unless it was made from the scale as it is now.
const ScaleIndex& scale_index(const Settings& s, ScaleIndex& index) {
  const size_t m = static_cast<size_t>(s.modulo);
  if (index.modulo == s.modulo && std::memcmp(index.source.data(), s.scale.data(), m * sizeof(double)) == 0)
    return index;
  index.modulo = s.modulo;
  std::copy_n(s.scale.begin(), m, index.source.begin());
  index.finite = std::all_of(s.scale.begin(), s.scale.begin() + static_cast<long>(m),
                             [](double c) { return std::isfinite(c); });
  for (size_t i = 0; i < m; i++) index.degree[i] = static_cast<int>(i);
  std::stable_sort(index.degree.begin(), index.degree.begin() + static_cast<long>(m), [&](int a, int b) {
    return s.scale[static_cast<size_t>(a)] < s.scale[static_cast<size_t>(b)];
  });
  for (size_t i = 0; i < m; i++) index.cents[i] = s.scale[static_cast<size_t>(index.degree[i])];
  return index;
}

// The degrees of one period whose pitches lie within reach of the target (in cents from degree 0 of
// period 0), with the smallest distance seen lowering reach as it goes.
void gather(const ScaleIndex& index, long period, double period_cents, double target, double tolerance,
            double& best, std::vector<int>& found) {
  const double* first = index.cents.data();
  const double* last = first + index.modulo;
  const double goal = target - static_cast<double>(period) * period_cents;
  const long at = std::lower_bound(first, last, goal) - first;
  // Walk outwards from the insertion point on both sides while the pitches stay in reach.
  for (long i = at - 1; i >= 0; i--) {
    const double a = std::fabs(first[i] - goal);
    if (a > best + tolerance) break;
    best = std::min(best, a);
    found.push_back(static_cast<int>(period * index.modulo + index.degree[static_cast<size_t>(i)]));
  }
  for (long i = at; i < index.modulo; i++) {
    const double a = std::fabs(first[i] - goal);
    if (a > best + tolerance) break;
    best = std::min(best, a);
    found.push_back(static_cast<int>(period * index.modulo + index.degree[static_cast<size_t>(i)]));
  }
}

}  // namespace

Snap nearest_degree_search(const Settings& s, double fa, int p) {
  Snap best;
  const long m = s.modulo;
  for (long j = -2 * m; j <= 2 * m; j++) {
    const int d = static_cast<int>(p * m + j);
    const double f = pitch2freq(s, d);
    if (distance(f, fa) <= distance(best.freq, fa)) best = {d, f};
  }
  return best;
}

Snap nearest_degree(const Settings& s, ScaleIndex& cache, double fa, int p) {
  if (s.modulo < 1 || s.modulo > MAX_SCALE_SIZE) return nearest_degree_search(s, fa, p);
  const ScaleIndex& index = scale_index(s, cache);
  const double target = interv2cents(fa / s.basefreq);
  const double period_cents = s.sclmodulo;
  if (!index.finite || !std::isfinite(target) || !std::isfinite(period_cents))
    return nearest_degree_search(s, fa, p);

  // Candidates by their distance in cents, reckoned on the scale; the few that come within
  // rounding of the nearest are measured as the search measures them.
  const long m = index.modulo;
  const double tolerance = 1e-6 + 1e-12 * (std::fabs(target) + std::fabs((std::abs(p) + 2.0) * period_cents) +
                                           std::max(std::fabs(index.cents[0]),
                                                    std::fabs(index.cents[static_cast<size_t>(m - 1)])));
  std::vector<int> found;
  // Degree 0 of period p + 2 closes the range of the search.
  const long top = static_cast<long>(p) + 2;
  double reach = std::fabs(s.scale[0] + static_cast<double>(top) * period_cents - target);
  found.push_back(static_cast<int>(top * m));
  for (long period = static_cast<long>(p) - 2; period < top; period++)
    gather(index, period, period_cents, target, tolerance, reach, found);

  Snap best;
  double best_distance = distance(best.freq, fa);
  std::sort(found.begin(), found.end());
  for (int d : found) {
    const double f = pitch2freq(s, d);
    if (distance(f, fa) <= best_distance) {
      best = {d, f};
      best_distance = distance(f, fa);
    }
  }
  return best;
}

}  // namespace tnv
