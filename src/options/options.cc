#include "driver/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "common/fileid.h"
#include "common/lineio.h"
#include "common/outfile.h"
#include "driver/values.h"
#include "notation/alias.h"
#include "tuning/interval.h"
#include "tuning/scala.h"

namespace tnv {

namespace {

constexpr char k_abcnominals[] = "CDEFGABcdefgab";

// Every option keyword, in the order get_option tries them.
// clang-format off
constexpr std::string_view k_keywords[] = {
    "outputfor:", "FOR_MIDI:", "FOR_PS:", "echo:", "commentmark:", "centre:", "center:", "name:", "mod:",
    "size:", "range:", "transp:", "key:", "sagittaloct:", "alias:", "aliasabc:", "aliassagittal:", "up:",
    "down:", "updown:", "fixupdown:", "modnum:", "modnumsep:", "undef:", "chromatic:", "diatonic:",
    "microtonal:", "replace:", "replaceabc:", "replacesagittal:", "replaceupdn:", "replacenominal:", "scl:",
    "sclmod:", "equaltemp:", "lineartemp:", "sagittalapprox:", "testfile:", "inputscl:", "den:", "basefreq:",
    "afreq:", "sagittalbasefreq:", "outfreq:", "timidity:", "snt:", "scala:", "scalakbm:", "abcm2ps:",
    "reduction:", "psacc:", "dumbacc:", "defacc:", "procsag:", "procmac:", "skip:", "delim:"};
// clang-format on

// The edit distance (insertions, deletions, substitutions) between a and b, b at most 31 characters.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::array<size_t, 32> row{};
  const size_t m = b.size() < row.size() ? b.size() : row.size() - 1;
  for (size_t j = 0; j <= m; j++) row[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= m; j++) {
      const size_t above = row[j];
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[m];
}

// Warns of a scale line whose first word looks like a keyword but is none: most likely a misspelt
// option, which as a scale line shifts every later degree by one.
void warn_keyword_lookalike(const std::string& line, int number) {
  std::string first;
  Cursor(line).word(first);
  if (first.empty() || first.back() != ':' || is_keyword(first)) return;
  report("\nWARNING: Line %d is read as a scale line: `%s' is no option keyword (did you mean `%s'?)\n\n",
         number, first.c_str(), std::string(nearest_keyword(first)).c_str());
}

// Stores a line of a FOR_PS or FOR_MIDI block instead of applying it.
void store_block_line(Settings& s, const std::string& line) {
  if (s.inspect) report("STORING LINE: '%s' whichbuf:(%d)\n", line.c_str(), s.whichbuf);
  if (s.whichbuf == 0) {
    if (s.forpsbuflen > 127) fatal(-1, "\nERROR: forpsbuf[][]: Buffer Overfull\n\n");
    s.run.forpsbuf_source[static_cast<size_t>(s.forpsbuflen)] = s.run.line_source;
    s.forpsbuf[static_cast<size_t>(s.forpsbuflen++)] = line;
  } else {
    if (s.formidibuflen > 127) fatal(-1, "\nERROR: formidibuf[][]: Buffer Overfull\n\n");
    s.run.formidibuf_source[static_cast<size_t>(s.formidibuflen)] = s.run.line_source;
    s.formidibuf[static_cast<size_t>(s.formidibuflen++)] = line;
  }
  if (s.inspect) report("formidi:%d forps:%d\n", s.formidibuflen, s.forpsbuflen);
}

// outputfor:, FOR_MIDI: and FOR_PS:, applied even inside a block.
bool block_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  std::string w;
  if (c.keyword("outputfor:") && c.word(w)) {
    if (w == "PS")
      s.processfor = Target::postscript;
    else if (w == "MIDI")
      s.processfor = Target::midi;
    else
      report("\nERROR: Invalid option in `outputfor:' %s\n\n", w.c_str());
    return true;
  }
  for (int which = 0; which < 2; which++) {
    const char* key = which ? "FOR_MIDI:" : "FOR_PS:";
    Cursor k(line);
    if (!k.keyword(key) || !k.word(w)) continue;
    if (w == "BEGIN") {
      s.whichbuf = which;
      s.ignore = 1;
    } else if (w == "END") {
      s.ignore = 0;
    } else {
      fatal(-1, "\nERROR: Invalid option in %s `%s' (Must be 'BEGIN' or 'END'\n\n", key, w.c_str());
    }
    return true;
  }
  return false;
}

// echo: and commentmark:, taken before comments are cut.
bool early_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  if (c.keyword("echo:")) {
    if (s.textbuflen >= 127)
      report("\nERROR: TEXT BUFFER OVERFULL\n\n");
    else
      s.textbuf[static_cast<size_t>(s.textbuflen++)] = c.remaining();
    return true;
  }
  std::string open, close;
  Cursor m(line);
  if (m.keyword("commentmark:") && m.word(open)) {
    m.word(close);
    s.comment[0] = open;
    s.comment[1] = close;
    return true;
  }
  return false;
}

// Cuts the line at the first opening comment mark, then at the first closing one.
void cut_comments(const Settings& s, std::string& line) {
  for (const auto& mark : s.comment) {
    if (mark.empty()) continue;
    const size_t at = line.find(mark.view());
    if (at != std::string::npos) line.resize(at);
  }
}

// Reads up to ten column numbers; the entries after the last one given become -1.
bool column_list(Cursor& c, std::array<int, 10>& list) {
  std::array<int, 10> read{};
  int n = 0;
  int v;
  while (n < 10 && c.integer(v)) read[static_cast<size_t>(n++)] = v;
  if (n == 0) return false;
  list.fill(-1);
  for (int i = 0; i < n; i++) list[static_cast<size_t>(i)] = read[static_cast<size_t>(i)];
  return true;
}

// centre:, name:, mod:/size:, range:, transp:, key:, sagittaloct:.
bool range_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v, w;
  std::string text;
  if ((key("centre:") || key("center:")) && c.integer(v)) {
    s.centro = v;
  } else if (key("name:") && c.rest(text)) {
    s.sname = text;
  } else if ((key("mod:") || key("size:")) && c.integer(v)) {
    s.modulo = v;
    if (v > 0) s.force_modulo = 1;
    if (v == 0) s.force_modulo = 0;
  } else if (key("range:") && c.integer(v)) {
    s.ambito = {v, c.integer(w) ? w : v + 127};
  } else if (key("transp:") && c.integer(v)) {
    s.transp = v;
  } else if (key("key:") && c.integer(v)) {
    s.keymodulation = v;
  } else if (key("sagittaloct:") && c.integer(v)) {
    if (!c.integer(w)) w = 0;
    if (v < -9 || v > 9) {
      report("\nERROR: Bad value for `sagittaloct:' (%d). Resetting to %d.\n\n", v, 5);
      v = 5;
    }
    if (w < -9 || w > 9) {
      report("\nERROR: Bad value for `sagittaloct:' (%d). Resetting to %d.\n\n", w, 0);
      w = 0;
    }
    s.sagoctave = {v, w};
  } else {
    return false;
  }
  return true;
}

// alias:, aliasabc:, aliassagittal: with numbers or with "all" / "*".
bool alias_keywords(Settings& s, const std::string& line) {
  const char* keys[] = {"alias:", "aliasabc:", "aliassagittal:"};
  std::array<int, 10>* lists[] = {&s.indalias, &s.abcalias, &s.sagittalias};
  for (int i = 0; i < 3; i++) {
    Cursor c(line);
    if (c.keyword(keys[i]) && column_list(c, *lists[i])) return true;
  }
  for (int i = 0; i < 3; i++) {
    Cursor c(line);
    std::string w;
    if (!c.keyword(keys[i]) || !c.word(w) || (w != "all" && w != "*")) continue;
    for (int k = 0; k < 10; k++) {
      s.indalias[static_cast<size_t>(k)] = k;
      (*lists[i])[static_cast<size_t>(k)] = k;
    }
    return true;
  }
  return false;
}

// up:, down:, updown:, fixupdown:, modnum:, modnumsep:, undef:.
bool mark_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  std::string a, b;
  int v;
  if (key("up:") && c.word(a)) {
    s.up = a;
    s.oitavanum = 0;
  } else if (key("down:") && c.word(a)) {
    s.down = a;
    s.oitavanum = 0;
  } else if (key("updown:") && c.word(a)) {
    s.up = a;
    if (c.word(b)) s.down = b;
    s.oitavanum = 0;
  } else if (key("fixupdown:") && c.integer(v)) {
    s.fix_updown = v;
  } else if (key("modnum:") && c.integer(v)) {
    s.oitavanum = v;
  } else if (key("modnumsep:") && c.integer(v)) {
    s.oitavasep = v;
    s.oitavasepchar = c.word(a) ? a[0] : '.';
  } else if (key("undef:") && c.integer(v)) {
    s.undef = v;
  } else {
    return false;
  }
  return true;
}

// chromatic:, diatonic:, microtonal:, replace:, replaceabc:, replacesagittal:, replaceupdn:.
bool mode_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  std::string w;
  if (key("chromatic:") && c.integer(v)) {
    s.chroma = v;
    if (v) s.outputmode = OutputMode::chromatic, s.microtonal = 0;
  } else if (key("diatonic:") && c.integer(v)) {
    s.chroma = v == 0 ? 1 : 0;
    if (v) s.outputmode = OutputMode::diatonic, s.microtonal = 0;
  } else if (key("microtonal:") && c.integer(v)) {
    s.microtonal = v;
    if (v) s.outputmode = OutputMode::microtonal, s.chroma = 1;
  } else if (key("replace:") && c.integer(v)) {
    s.replace = v;
    if (v >= 0) s.chroma = 1, s.outputmode = OutputMode::replacement;
    s.replace_abc = 0;
  } else if (key("replaceabc:") && c.integer(v)) {
    s.replace = v;
    if (v >= 0) s.chroma = 1, s.replace_abc = 1, s.replace_updown = 1, s.outputmode = OutputMode::replacement;
    s.abcnoaccid = c.word(w) && w == "noaccid" ? 1 : 0;
  } else if (key("replacesagittal:") && c.integer(v)) {
    s.replace = v;
    if (v >= 0) s.chroma = 1, s.replace_sagittal = 1, s.replace_updown = 1, s.outputmode = OutputMode::replacement;
    if (c.word(w)) {
      s.sagittalnoaccid = w == "noaccid" ? 1 : 0;
      s.sagittalvisibleaccid = w == "visibleaccid" ? 1 : 0;
    }
  } else if (key("replaceupdn:") && c.integer(v)) {
    s.replace_updown = v;
  } else {
    return false;
  }
  return true;
}

// replacenominal: n [w], with its trace line.
bool nominal_keyword(Settings& s, const std::string& line) {
  Cursor c(line);
  int v;
  std::string w;
  if (!c.keyword("replacenominal:") || !c.integer(v)) return false;
  s.replace_nominal = v < 0 ? 0 : v;
  if (c.word(w)) {
    const char* at = std::strchr(k_abcnominals, w[0]);
    if (at) s.nominal_offset = static_cast<int>(at - k_abcnominals);
    for (char ch : w) {
      if (ch == '\'' || ch == '`') s.nominal_offset += 7;
      if (ch == ',') s.nominal_offset -= 7;
    }
  }
  report("\n>>> %d %d \n\n", s.replace_nominal, s.nominal_offset);
  return true;
}

}  // namespace

int clean_string(std::string& text) {
  while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t i = 0;
  while (i < text.size() && is_space(static_cast<unsigned char>(text[i]))) i++;
  text.erase(0, i);
  return 0;
}

const char* naming_file(const Settings& s) {
  if (s.run.line_source == LineSource::input_file && s.inputfromfile && s.infile != "-") return s.infile.c_str();
  if (s.run.line_source == LineSource::abp_file && s.inputabpfile) return s.abpfile.c_str();
  return "";
}

bool is_keyword(std::string_view word) {
  return std::find(std::begin(k_keywords), std::end(k_keywords), word) != std::end(k_keywords);
}

std::string_view nearest_keyword(std::string_view word) {
  // A long word is compared by its head: no keyword is half as long.
  const std::string_view head = word.substr(0, 40);
  std::string_view best = k_keywords[0];
  size_t best_distance = SIZE_MAX;
  for (std::string_view key : k_keywords) {
    const size_t d = edit_distance(head, key);
    if (d < best_distance) best = key, best_distance = d;
  }
  return best;
}

int get_option(Settings& s, std::string& line) {
  if (espacos(line.c_str())) return 0;
  // Trim the leading white space and cut at the line end, in place.
  size_t i = 0;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
  line.erase(0, i);
  cut_at_eol(line);
  if (block_keywords(s, line)) return 1;
  // The block step: inside a block every other line is stored, unless the block is being replayed.
  if (s.ignore && !s.run.replaying) {
    store_block_line(s, line);
    return 1;
  }
  if (early_keywords(s, line)) return 1;
  cut_comments(s, line);
  if (range_keywords(s, line) || alias_keywords(s, line) || mark_keywords(s, line) ||
      mode_keywords(s, line) || nominal_keyword(s, line) || tuning_keywords(s, line) ||
      output_keywords(s, line))
    return 1;
  return 0;
}

}  // namespace tnv

namespace tnv {

namespace {
void read_pitch_column(Settings& s, int n);
}  // namespace

void replay_block(Settings& s) {
  const bool ps = s.processfor == Target::postscript;
  auto& rows = ps ? s.forpsbuf : s.formidibuf;
  auto& done = ps ? s.run.forps_accumulated : s.run.formidi_accumulated;
  const auto& sources = ps ? s.run.forpsbuf_source : s.run.formidibuf_source;
  const int n = ps ? s.forpsbuflen : s.formidibuflen;
  const LineSource source = s.run.line_source;
  s.run.replaying = 1;
  for (size_t i = 0; i < static_cast<size_t>(n); i++) {
    if (rows[i].empty()) continue;
    // A stored line names files as the file it came from does.
    s.run.line_source = sources[i];
    std::string work(rows[i].view());
    // Echo text and accidental macros accumulate: each stored line adds its entry once per run.
    Cursor c(work);
    std::string first;
    c.word(first);
    const bool accumulates = first.rfind("echo:", 0) == 0 || first.rfind("defacc:", 0) == 0;
    if (accumulates && done[i]) continue;
    done[i] = true;
    if (!get_option(s, work))
      report("\nERROR: invalid option %s in `%s' block\n\n", work.c_str(), ps ? "FOR_PS:" : "FOR_MIDI:");
  }
  s.run.replaying = 0;
  s.run.line_source = source;
}

int input(Settings& s, FILE* in) {
  std::string line;
  int n = 0;
  int number = 0;
  // Every line is tried as an option; the others are the scale lines, one per degree.
  while (n < MAX_SCALE_SIZE && read_line(in, line)) {
    number++;
    if (get_option(s, line) || espacos(line.c_str())) continue;
    warn_keyword_lookalike(line, number);
    s.aliases[static_cast<size_t>(n++)] = line;
  }
  if (s.scl >= 0) {
    if (s.scl <= 9) read_pitch_column(s, n);
    if (n >= MAX_SCALE_SIZE) report("\nERROR: SCALE OVERFULL\n\n");
  }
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

int parse_sagittalapprox(Settings& s, std::string& text) {
  clean_string(text);
  Cursor c(text);
  std::string first, second;
  if (c.word(first)) {
    if (first.find_first_of("./") != std::string::npos) {
      s.sag_generator = pitch_value(first);
      s.sag_lineart = 1;
      s.sag_equalt = 0;
    } else if (int v; Cursor(first).integer(v)) {
      s.sag_modulo = v;
      s.sag_equalt = 1;
      s.sag_lineart = 0;
    }
  }
  s.sag_sclmodulo = c.word(second) ? pitch_value(second) : 1200.0;
  return 1;
}

int get_proc_command(const Settings& s, std::string& line, FILE*, FILE* out, const TextObserver& observer,
                     const IncludedLine* each_line) {
  if (espacos(line.c_str())) return 0;
  size_t i = 0;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
  line.erase(0, i);
  cut_at_eol(line);
  Cursor c(line);
  std::string name;
  if (!c.keyword("include:") || !c.rest(name)) return 0;
  report("\n\n%s\n\n", name.c_str());
  // Not in the current folder: perhaps beside the abp file.
  const std::string path = input_near(name.c_str(), s.inputabpfile ? s.abpfile.c_str() : "");
  if (includefile(out, path.c_str(), observer, each_line) && s.inspect)
    report("INCLUDED FILE OPENED: `%s'\n", path.c_str());
  return 1;
}

int includefile(FILE* out, const char* name, const TextObserver& observer, const IncludedLine* each_line) {
  // A file that is being written cannot be read back into itself, and an output file that does not
  // exist yet has nothing to give. An output file that exists is read as it was; the run then ends
  // without replacing it, since it is one of its inputs. A tuning file or test file that this run has
  // written is included as written.
  if (same_file(out, name) || is_new_output(name)) {
    report("\nERROR: includefile() cannot include the output file `%s'\n\n", name);
    return 0;
  }
  FILE* in = open_input(name);
  if (!in) {
    report("\nERROR: includefile() could not open `%s'%s\n\n", name, folder_reason(errno).c_str());
    return 0;
  }
  auto put = [&](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
    if (observer) observer(text);
  };
  put(format("%% (tonvelt) File `%s' included below:\n", name));
  if (each_line) {
    // Line by line, line ends included, so that the copy stays byte for byte.
    std::string line;
    while (read_line(in, line)) {
      put(line);
      cut_at_eol(line);
      (*each_line)(name, line);
    }
  } else {
    char buf[8192];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) put({buf, got});
  }
  put(format("%% (tonvelt) File `%s' included above.\n", name));
  std::fclose(in);
  return 1;
}

}  // namespace tnv
