#include "options/midirange.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "common/chars.h"
#include "common/fatal.h"
#include "notation/alias.h"
#include "tuning/interval.h"
#include "tuning/pitch.h"

namespace tnv {

namespace {

// The macro table's capacity.
constexpr long long k_table = 4095;

// The number of definitions each scale line makes: its names in the defining columns.
std::vector<long long> names_per_line(const Settings& s) {
  const std::array<int, 10> columns = defining_columns(s);
  std::vector<long long> names(static_cast<size_t>(s.modulo), 0);
  for (size_t line = 0; line < names.size(); line++) {
    const std::string_view text = s.aliases[line].view();
    size_t i = 0;
    int column = 0;
    for (std::string_view word = next_word(text, i); !word.empty() && column < 10;
         word = next_word(text, i), column++) {
      bool used = false;
      for (int c : columns) used = used || c == column;
      if (used && word != s.skipstring.view()) names[line]++;
    }
  }
  return names;
}

// The definitions that come before the degrees: the tuning's name and the accidental macros.
long long special_definitions(const Settings& s) {
  return (s.sname.empty() ? 0 : 1) + (s.accid_dmacros != 0 ? 5 + s.naccid : 0);
}

// The lowest and highest degree that sounds within MIDI keys 0 to 127 (to the nearest key); false
// when the scale gives no such degree or no number.
bool midi_degrees(const Settings& s, long long& low, long long& high) {
  const double m0 = 69.0 + 12.0 * std::log2(pitch2freq(s, 0) / 440.0);
  const double period = s.sclmodulo / 100.0;
  if (!std::isfinite(m0) || !std::isfinite(period) || period <= 0.0) return false;
  low = LLONG_MAX;
  high = LLONG_MIN;
  for (int j = 0; j < s.modulo; j++) {
    const double m = m0 + s.scale[static_cast<size_t>(j)] / 100.0;
    if (!std::isfinite(m)) return false;
    // The periods p with -0.5 <= m + p * period < 127.5.
    const double first = std::ceil((-0.5 - m) / period);
    const double last = std::ceil((127.5 - m) / period) - 1.0;
    if (first > last || std::fabs(first) > 1e9 || std::fabs(last) > 1e9) continue;
    low = std::min(low, static_cast<long long>(first) * s.modulo + j);
    high = std::max(high, static_cast<long long>(last) * s.modulo + j);
  }
  return low <= high;
}

// Step of the default range: the MIDI keys, or the whole periods around degree 0 that fit.
void cover_midi_keys(Settings& s, PrepareMemo& memo) {
  long long low = 0;
  long long high = 0;
  if (!midi_degrees(s, low, high)) {
    s.range = s.ambito;
    return;
  }
  const std::vector<long long> names = names_per_line(s);
  long long per_period = 0;
  for (long long n : names) per_period += n;
  const long long room = k_table - special_definitions(s);
  // Each line defines its names once for every degree of the range that falls on it.
  const auto floor_div = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  long long total = 0;
  for (long long j = 0; j < s.modulo; j++)
    total +=
        names[static_cast<size_t>(j)] * (floor_div(high - j, s.modulo) - floor_div(low - 1 - j, s.modulo));
  if (per_period > 0) {
    if (total > room) {
      const long long fit = std::max(1LL, room / per_period);
      const long long from = -(fit / 2) * s.modulo;
      const long long to = from + fit * s.modulo - 1;
      if (!memo.range_warned)
        report(
            "\nWARNING: The degrees that sound within MIDI keys 0 to 127 (%lld to %lld) would make %lld\n"
            "         definitions, more than the %lld that fit: the range is %lld to %lld, %lld periods\n"
            "         around degree 0. Give the range with `range:'.\n\n",
            low, high, total, room, from, to, fit);
      memo.range_warned = true;
      low = from;
      high = to;
    }
  }
  s.range = {static_cast<int>(low), static_cast<int>(high)};
}

}  // namespace

void set_definition_range(Settings& s, PrepareMemo& memo, bool scale_changed) {
  if (s.range_given || s.scl < 0 || s.outputmode == OutputMode::diatonic || s.modulo <= 0) {
    s.range = s.ambito;
    memo.range_kept = false;
    return;
  }
  // The range is computed again only when what it comes from has changed.
  const std::array<double, 5> origin = {static_cast<double>(s.modulo), s.sclmodulo, s.basefreq,
                                        static_cast<double>(special_definitions(s)), s.scale[0]};
  std::array<int, 30> columns{};
  for (size_t i = 0; i < 10; i++) {
    columns[i] = s.indalias[i];
    columns[10 + i] = s.abcalias[i];
    columns[20 + i] = s.sagittalias[i];
  }
  if (!scale_changed && memo.range_kept && origin == memo.range_origin && columns == memo.range_columns)
    return;
  cover_midi_keys(s, memo);
  memo.range_origin = origin;
  memo.range_columns = columns;
  memo.range_kept = true;
}

}  // namespace tnv
