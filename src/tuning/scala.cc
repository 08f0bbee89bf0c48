#include "tuning/scala.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/fatal.h"
#include "common/lineio.h"
#include "common/outfile.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// Pitches fill scale[1] .. scale[k_last_index]; scale[0] is the unison.
constexpr int k_last_index = MAX_SCALE_SIZE - 1;

// Reads a real number optionally followed by "/" and a second one; returns how many were read.
int read_ratio(const char* text, double& num, double& den) {
  // sscanf leaves unmatched values untouched, so these defaults make a lone 2 read as 2/1.
  num = 0.0;
  den = 1.0;
  const int n = std::sscanf(text, "%lf/%lf", &num, &den);
  // Blank text makes sscanf return EOF, which is negative; callers test for 0.
  return n < 0 ? 0 : n;
}

}  // namespace

double scl2cents(const char* text) {
  double num = 0.0;
  double den = 1.0;
  const int n = read_ratio(text, num, den);
  if (n == 1 && std::strchr(text, '.')) return num;
  return interv2cents(num / den);
}

int readscalafile(Settings& s, FILE* in, const char* path) {
  int declared = 0;
  bool described = false;
  int i = 1;
  int line_number = 0;
  std::string last_word;  // the last pitch read, the period, and its line
  int last_line = 0;
  s.scale[0] = 0.0;
  std::string line;
  while (read_line(in, line)) {
    line_number++;
    if (line[0] == '!') continue;
    if (!described) {
      described = true;
      continue;
    }
    size_t at = 0;
    const std::string word(next_word(line, at));
    double num, den;
    const int n = word.empty() ? 0 : read_ratio(word.c_str(), num, den);
    if (n == 0) continue;
    double cents;
    if (n == 1 && word.find('.') != std::string::npos) {
      cents = num;
    } else if (n == 1 && declared == 0) {
      declared = to_int(num);
      continue;
    } else if (den == 0.0) {
      continue;
    } else {
      cents = interv2cents(num / den);
    }
    if (!std::isfinite(cents)) {
      report(
          "\nWARNING: readscalafile(): Pitch `%s' is not a finite interval in \"%s\", line %d: skipped\n\n",
          word.c_str(), path, line_number);
      continue;
    }
    // A file holding exactly as many pitches as fit is complete: only a pitch beyond them is too many.
    if (i > k_last_index) {
      report("\nERROR: Scala file has too many pitches.\n\n");
      break;
    }
    s.scale[static_cast<size_t>(i++)] = cents;
    last_word = word, last_line = line_number;
  }
  const int found = i - 1;
  if (found != declared) {
    report("\nWARNING: readscalafile(): Wrong number of pitches in \"%s\"\n", path);
    report("         Number of pitches:  Declared: %d  Found: %d\n\n", declared, found);
  }
  s.sclmodulo = s.scale[static_cast<size_t>(found)];
  // A period below unison would make the scale run downwards.
  if (s.sclmodulo < 0.0)
    fatal(-1,
          "\nERROR: Invalid pitch value `%s' in \"%s\", line %d: the period (the last pitch) is below "
          "unison\n\n",
          last_word.c_str(), path, last_line);
  return found;
}

int readscalafile(Settings& s, const char* path) {
  InputFile in(open_input(path));
  if (!in) fatal(1, "\nERROR: CANNOT OPEN SCALA FILE `%s'%s\n\n", path, system_reason(errno).c_str());
  if (s.inspect) report("SCALA FILE OPENED: `%s'\n", path);
  return readscalafile(s, in.get(), path);
}

}  // namespace tnv
