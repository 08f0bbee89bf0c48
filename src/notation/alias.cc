#include "notation/alias.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "common/abctoken.h"
#include "common/fatal.h"
#include "common/lineio.h"
#include "sagittal/sagtext.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// A resolved name never grows beyond this many characters through its period marks.
constexpr size_t k_name_max = 63;

// Modulo of a wide value with a result in 0..m-1 (m > 0).
long long wide_mod(long long v, long long m) {
  const long long r = v % m;
  return r < 0 ? r + m : r;
}

// The words of a scale line (at most ten); a word equal to the skip marker is kept as an empty word.
int split_words(const Settings& s, std::string_view line, std::array<std::string, 10>& words) {
  int count = 0;
  size_t i = 0;
  while (count < 10) {
    while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && !is_space(static_cast<unsigned char>(line[i]))) i++;
    const std::string_view word = line.substr(start, i - start);
    words[static_cast<size_t>(count++)] = word == s.skipstring.view() ? std::string() : std::string(word);
  }
  return count;
}

// The period of a degree number: how many whole periods it lies above (or below) period 0.
long long period_of(long long d, int modulo) {
  if (modulo <= 0) return 0;
  return (d - wide_mod(d, modulo)) / modulo;
}

// Turns the nominal number in square brackets into a note letter; returns the period of that letter.
// A name without "[" becomes empty and is taken as nominal number 0.
long long replace_nominal(const Settings& s, std::string& name, long long d) {
  const long long m = s.replace_nominal;
  const size_t open = name.find('[');
  long long number = 0;
  std::string result;
  if (open != std::string::npos) {
    const char* start = name.c_str() + open + 1;
    char* end = nullptr;
    errno = 0;
    number = std::strtoll(start, &end, 10);
    const size_t close = name.find(']', open + 1);
    if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX || close == std::string::npos)
      fatal(-1, "\nalias(): CANNOT CONVERT NOMINAL FOR `%s'\n\n", name.c_str());
    result = name.substr(0, open);
    const long long k = period_of(d, s.modulo) * m + number + s.nominal_offset;
    result += "CDEFGAB"[wide_mod(k, 7)];
    result += name.substr(close + 1);
  }
  name = result;
  const long long k = period_of(d, s.modulo) * m + number + s.nominal_offset;
  return (k - wide_mod(k, 7)) / 7;
}

// Appends the period as repeated up or down marks, cancelling contradictory marks when asked to.
void mark_period(const Settings& s, std::string& name, long long period, std::string_view up,
                 std::string_view down) {
  if (s.fix_updown) remove_bad_updown(name, up, down);
  const std::string_view mark = period > 0 ? up : down;
  const long long times = period > 0 ? period : -period;
  for (long long i = 0; i < times && !mark.empty() && name.size() + mark.size() < k_name_max; i++)
    name += mark;
  if (s.fix_updown) remove_bad_updown(name, up, down);
}

// Appends the period as a number, after the separator character when one is asked for.
void number_period(const Settings& s, std::string& name, long long period) {
  if (period == 0) return;
  if (s.oitavasep && name.size() <= k_name_max - 2) name += s.oitavasepchar;
  name += std::to_string(period);
  if (name.size() > k_name_max) name.resize(k_name_max);
}

// True when the column is listed among the first ten entries of a column list.
bool listed(const std::array<int, 10>& list, int column) {
  for (int c : list)
    if (c == column) return true;
  return false;
}

}  // namespace

int alias(const Settings& s, std::string& out, int d, int column) {
  out.clear();
  long long degree = d;
  if (s.scl < 0) degree -= s.centro;

  // The words of the degree's scale line.
  std::array<std::string, 10> words;
  const auto row = static_cast<size_t>(wide_mod(degree, s.modulo > 0 ? s.modulo : 1));
  const int count = split_words(s, s.aliases[row].view(), words);
  if (count == 0) return -1;
  if (column < 0 || column >= count) return count;
  out = words[static_cast<size_t>(column)];
  if (out.empty()) return count;

  // Sagittal names are brought into canonical order.
  bool sagittal = false;
  if (listed(s.sagittalias, column)) {
    normalizesagittal(s, out);
    sagittal = true;
  }

  // The replacement column may carry nominal numbers and Sagittal names.
  long long period = period_of(degree, s.modulo);
  if (column == s.replace && s.replace_nominal != 0) period = replace_nominal(s, out, degree);
  if (column == s.replace && s.replace_sagittal) {
    normalizesagittal(s, out);
    sagittal = true;
  }

  // The period of the degree, as marks (always for Sagittal names) or as a number.
  if (s.oitavanum == 0 || sagittal)
    mark_period(s, out, period, sagittal ? "`" : s.up.view(), sagittal ? "," : s.down.view());
  else
    number_period(s, out, period);
  return count;
}

std::array<int, 10> defining_columns(const Settings& s) {
  std::array<int, 10> columns = s.indalias;
  // Each listed column joins the list when it is not there yet, in the first free slot.
  auto merge = [&columns](const std::array<int, 10>& more) {
    for (int c : more) {
      if (c < 0) break;
      size_t i = 0;
      while (i < columns.size() && columns[i] >= 0 && columns[i] != c) i++;
      if (i < columns.size() && columns[i] < 0) columns[i] = c;
    }
  };
  merge(s.abcalias);
  merge(s.sagittalias);
  // Without any defining column the names come from column 1.
  bool any = false;
  for (int c : columns) any = any || (c >= 0 && c <= 9);
  if (!any) columns[0] = 1;
  return columns;
}

int syncalias(Settings& s) {
  s.indalias = defining_columns(s);
  if (s.sagittalias[0] >= 0) s.usingsagittalalias = 1;
  return 1;
}

}  // namespace tnv
