#include "options/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/cursor.h"
#include "common/edit_distance.h"
#include "common/fatal.h"
#include "common/lineio.h"
#include "notation/alias.h"
#include "options/keywords.h"
#include "tuning/interval.h"
#include "tuning/scala.h"

namespace tnv {

namespace {

// Warns of a scale line that looks like an option: most likely a misspelt keyword or a value that
// cannot be read, which as a scale line shifts every later degree by one.
void warn_option_lookalike(const std::string& line, int number) {
  const std::string problem = option_problem(line);
  if (!problem.empty()) report("\nWARNING: Line %d is read as a scale line: %s\n\n", number, problem.c_str());
}

// Stores a line of a FOR_PS or FOR_MIDI block instead of applying it.
void store_block_line(Settings& s, OptionReader& r, const std::string& line) {
  if (s.inspect) report("STORING LINE: '%s' whichbuf:(%d)\n", line.c_str(), r.whichbuf);
  if (r.whichbuf == 0) {
    if (s.forpsbuflen > 127) fatal(-1, "\nERROR: forpsbuf[][]: Buffer Overfull\n\n");
    r.forpsbuf_source[static_cast<size_t>(s.forpsbuflen)] = r.line_source;
    s.forpsbuf[static_cast<size_t>(s.forpsbuflen++)] = line;
  } else {
    if (s.formidibuflen > 127) fatal(-1, "\nERROR: formidibuf[][]: Buffer Overfull\n\n");
    r.formidibuf_source[static_cast<size_t>(s.formidibuflen)] = r.line_source;
    s.formidibuf[static_cast<size_t>(s.formidibuflen++)] = line;
  }
  if (s.inspect) report("formidi:%d forps:%d\n", s.formidibuflen, s.forpsbuflen);
}

// Cuts the line at the first opening comment mark, then at the first closing one.
void cut_comments(const Settings& s, std::string& line) {
  for (const auto& mark : s.comment) {
    if (mark.empty()) continue;
    const size_t at = line.find(mark.view());
    if (at != std::string::npos) line.resize(at);
  }
}

}  // namespace

bool is_keyword(std::string_view word) {
  const auto keywords = option_keywords();
  return std::any_of(keywords.begin(), keywords.end(), [word](const Keyword& k) { return k.name == word; });
}

std::string_view nearest_keyword(std::string_view word) {
  // A long word is compared by its head: no keyword is half as long.
  const std::string_view head = word.substr(0, 40);
  std::string_view best = option_keywords().front().name;
  size_t best_distance = SIZE_MAX;
  for (const Keyword& keyword : option_keywords()) {
    const std::string_view key = keyword.name;
    const size_t d = name_distance(head, key, SIZE_MAX, false);
    if (d < best_distance) best = key, best_distance = d;
  }
  return best;
}

std::string option_problem(std::string_view line, std::string_view also) {
  if (const Keyword* keyword = keyword_of(line)) {
    std::string_view value = line.substr(keyword->name.size());
    while (!value.empty() && is_space(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && is_space(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    return format("`%s' is an option keyword whose value cannot be read (`%s')",
                  std::string(keyword->name).c_str(), std::string(value).c_str());
  }
  std::string first;
  Cursor(std::string(line)).word(first);
  if (first.empty() || first.back() != ':' || is_keyword(first) || first == also) return "";
  std::string_view nearest = nearest_keyword(first);
  if (!also.empty() &&
      name_distance(first, also, SIZE_MAX, false) < name_distance(first, nearest, SIZE_MAX, false))
    nearest = also;
  return format("`%s' is no option keyword (did you mean `%s'?)", first.c_str(),
                std::string(nearest).c_str());
}

int get_option(Settings& s, OptionReader& r, std::string& line) {
  if (espacos(line.c_str())) return 0;
  // Trim the leading white space and cut at the line end, in place.
  size_t i = 0;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
  line.erase(0, i);
  cut_at_eol(line);
  // outputfor:, FOR_MIDI: and FOR_PS: apply even inside a block.
  const Keyword* keyword = keyword_of(line);
  if (keyword && keyword->step == KeywordStep::block && apply_keyword(*keyword, s, r, line)) return 1;
  // The block step: inside a block every other line is stored, unless the block is being replayed.
  if (r.ignore && !r.replaying) {
    store_block_line(s, r, line);
    return 1;
  }
  // echo: and commentmark: apply before comments are cut.
  if (keyword && keyword->step == KeywordStep::early && apply_keyword(*keyword, s, r, line)) return 1;
  cut_comments(s, line);
  // The cut may have taken the keyword; a keyword tried above fails again.
  keyword = keyword_of(line);
  return keyword && apply_keyword(*keyword, s, r, line) ? 1 : 0;
}

}  // namespace tnv

namespace tnv {

namespace {
void read_pitch_column(Settings& s, int n);
}  // namespace

void replay_block(Settings& s, OptionReader& r) {
  const bool ps = s.processfor == Target::postscript;
  auto& rows = ps ? s.forpsbuf : s.formidibuf;
  auto& done = ps ? r.forps_accumulated : r.formidi_accumulated;
  const auto& sources = ps ? r.forpsbuf_source : r.formidibuf_source;
  const int n = ps ? s.forpsbuflen : s.formidibuflen;
  const LineSource source = r.line_source;
  r.replaying = 1;
  for (size_t i = 0; i < static_cast<size_t>(n); i++) {
    if (rows[i].empty()) continue;
    // A stored line names files as the file it came from does.
    r.line_source = sources[i];
    // Echo text and accidental macros accumulate: each stored line adds its entry once per run.
    std::string_view first = rows[i].view();
    while (!first.empty() && is_space(static_cast<unsigned char>(first.front()))) first.remove_prefix(1);
    const Keyword* keyword = keyword_of(first);
    const bool accumulates = keyword && keyword->accumulates;
    if (accumulates && done[i]) continue;
    std::string work(rows[i].view());
    done[i] = true;
    if (!get_option(s, r, work))
      report("\nERROR: invalid option %s in `%s' block\n\n", work.c_str(), ps ? "FOR_PS:" : "FOR_MIDI:");
  }
  r.replaying = 0;
  r.line_source = source;
}

int input(Settings& s, OptionReader& r, FILE* in) {
  std::string line;
  int n = 0;
  int number = 0;
  int block_line = 0;  // the line that opened the block being stored
  bool overfull = false;
  // Every line is tried as an option, to the end of the input; the others are the scale lines, one
  // per degree, as many as fit.
  while (read_line(in, line)) {
    number++;
    const int ignore = r.ignore, whichbuf = r.whichbuf;
    const bool option = get_option(s, r, line);
    if (r.ignore && (!ignore || r.whichbuf != whichbuf)) block_line = number;
    if (option || espacos(line.c_str())) continue;
    if (n >= MAX_SCALE_SIZE) {
      overfull = true;
      continue;
    }
    warn_option_lookalike(line, number);
    s.aliases[static_cast<size_t>(n++)] = line;
  }
  // Input that cannot be read (a folder, a closed descriptor) is no empty input.
  if (std::ferror(in)) {
    const int err = errno;
    if (s.inputfromfile)
      fatal(1, "ERROR: Cannot read input (-i) file \"%s\": %s\n\n", s.infile.c_str(), std::strerror(err));
    fatal(1, "ERROR: Cannot read standard input: %s\n\n", std::strerror(err));
  }
  // A block left open would store the command line's options and the abp file's directives (an
  // include: among them) instead of applying them: it ends with the input file.
  if (r.ignore) {
    const char* key = r.whichbuf ? "FOR_MIDI:" : "FOR_PS:";
    report("\nWARNING: The `%s BEGIN' of line %d has no `%s END': the block ends at the end of the input\n\n",
           key, block_line, key);
    r.ignore = 0;
  }
  if (s.scl >= 0 && s.scl <= 9) read_pitch_column(s, n);
  // The scale lines beyond the largest scale are dropped, whatever the tuning source.
  if (overfull) report("\nERROR: SCALE OVERFULL\n\n");
  if (s.force_modulo == 0) {
    s.modulo = n;
  } else if (n < s.modulo || s.modulo <= 0) {
    s.modulo = n;
    report("\nERROR: BAD `size:' (`mod:') RESET TO %d\n\n", n);
  }
  if (s.modulo > MAX_SCALE_SIZE) s.modulo = MAX_SCALE_SIZE;
  return n;
}

namespace {

// Reads the pitch of every degree from the alias column scl of its scale line.
void read_pitch_column(Settings& s, int n) {
  // Names come back without octave marks while the period is 1200 degrees and the marks are empty.
  const Text<8> up = s.up, down = s.down;
  const int modulo = s.modulo;
  s.up = "";
  s.down = "";
  s.modulo = MAX_SCALE_SIZE;
  std::string name;
  for (int i = 0; i < n; i++) {
    alias(s, name, i, s.scl);
    const double cents = scl2cents(name.c_str());
    if (!std::isfinite(cents))
      fatal(-1, "\nERROR: Invalid pitch value `%s' in column %d of scale line %d\n\n", name.c_str(), s.scl,
            i + 1);
    s.scale[static_cast<size_t>(i)] = cents;
  }
  s.up = up;
  s.down = down;
  s.modulo = modulo;
}

}  // namespace

}  // namespace tnv
