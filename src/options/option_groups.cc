/*
 * Turns one option line into changes of Settings, with one function for each family of keywords.
 * Each function tries its keywords in turn, reads the values with a Cursor and answers true once a
 * keyword and its required values have matched; on false it has changed nothing, so the line can
 * still be offered elsewhere. Lines act in the order they arrive, and several of them write the
 * same fields (outputmode, chroma, microtonal, abcm2ps_den), so a later line can override an
 * earlier one. Bad values either end the run through fatal or are reported and then replaced or
 * ignored.
 */
#include "options/option_groups.h"

#include <cmath>

#include "common/chars.h"
#include "common/cursor.h"
#include "common/fatal.h"
#include "common/filename.h"
#include "common/outfile.h"
#include "tuning/interval.h"
#include "tuning/scala.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

constexpr char k_abcnominals[] = "CDEFGABcdefgab";

// Reads up to ten column numbers; the entries after the last one given become -1.
bool column_list(Cursor& c, std::array<int, 10>& list) {
  // The numbers go into a local array first, so a line without any leaves list as it was;
  // alias_keywords relies on this when it tries the same line again for "all". With "0 2" the list
  // becomes 0, 2 and eight times -1.
  std::array<int, 10> read{};
  int n = 0;
  int v;
  while (n < 10 && c.integer(v)) read[static_cast<size_t>(n++)] = v;
  if (n == 0) return false;
  list.fill(-1);
  for (int i = 0; i < n; i++) list[static_cast<size_t>(i)] = read[static_cast<size_t>(i)];
  return true;
}

// A reference frequency must be a positive finite number of hertz.
double frequency(const char* key, double hz) {
  // The test for a finite number is needed beside the sign test, because a NaN compares false with
  // hz <= 0 and would pass it.
  if (!std::isfinite(hz) || hz <= 0)
    fatal(-1, "\nERROR: Invalid frequency for `%s' (%g): must be a positive number of hertz\n\n", key, hz);
  return hz;
}

// The file whose option lines are being applied (the tonvelt input file or the abp file), whose
// folder the files they name are looked for in; empty for the command line and standard input.
const char* naming_file(const Settings& s, const OptionReader& r) {
  if (r.line_source == LineSource::input_file && s.inputfromfile && s.infile != "-")
    return s.infile.c_str();
  if (r.line_source == LineSource::abp_file && s.inputabpfile) return s.abpfile.c_str();
  return "";
}

// Reads the value of sagittalapprox: (trimmed in place) into the Sagittal approximation tuning.
int parse_sagittalapprox(Settings& s, std::string& text) {
  trim(text);
  Cursor c(text);
  std::string first, second;
  if (c.word(first)) {
    // A point or a slash marks a generator, so "3/2" selects the linear tuning, while a bare
    // integer such as "53" selects the equal one. Each choice clears the other's flag, so a later
    // line can switch between them.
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
  // The second word is the period, and without it the period goes back to 1200.0 cents, whatever
  // an earlier line gave.
  s.sag_sclmodulo = c.word(second) ? period_value(second) : 1200.0;
  return 1;
}

// Microtonal output: the definitions are the notes of the scale with fractional accidentals.
void use_microtonal(Settings& s) {
  s.microtonal = 1;
  s.outputmode = OutputMode::microtonal;
}

// Twelve-tone output, for the tuning files that retune the twelve notes of each octave.
void use_twelve_tones(Settings& s) {
  s.chroma = 1;
  s.microtonal = 0;
  s.outputmode = OutputMode::chromatic;
}

// A positive size sets force_modulo and zero clears it; a negative one is stored but leaves the
// flag as it stood.
void set_modulo(Settings& s, int v) {
  s.modulo = v;
  if (v > 0) s.force_modulo = 1;
  if (v == 0) s.force_modulo = 0;
}

}  // namespace

// scl:, sclmod:, equaltemp:, lineartemp:, sagittalapprox:.
bool source_keywords(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  // Every try starts again from the beginning of the line, so a keyword that failed, or one whose
  // value did not fit, leaves no trace in the cursor. On success c stands right after the keyword,
  // ready for the values.
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v, offset;
  std::string a, b;
  if (key("scl:") && c.integer(v)) {
    s.scl = v;
    if (v >= 0)
      use_microtonal(s);
    else
      s.microtonal = 0, s.chroma = 1;
  } else if (key("sclmod:") && c.word(a)) {
    s.sclmodulo = period_value(a);
  } else if (key("equaltemp:") && c.integer(v)) {
    set_modulo(s, v);
    // The period is optional: "equaltemp: 19" divides 1200.0 cents, while "equaltemp: 13 3/1"
    // divides about 1901.96.
    s.sclmodulo = c.word(a) ? period_value(a) : 1200.0;
    s.equalt = 1, s.lineart = 0, s.scl = k_scl_tempered, use_microtonal(s);
  } else if (key("lineartemp:") && c.integer(v)) {
    s.modulo = v;
    // Unlike set_modulo, this clears the flag for a negative size too.
    s.force_modulo = v > 0 ? 1 : 0;
    s.sclmodulo = c.word(a) ? period_value(a) : 1200.0;
    // The values go by position, period, generator, offset, so a generator can be given only after
    // a period. Without one it is the ratio 1.5, about 701.96 cents.
    s.generator = c.word(b) ? pitch_value(b) : interv2cents(1.5);
    // The offset is looked at only after integer has succeeded, so it is not used unset. A missing
    // offset and an offset of 0 both give -1.
    s.lineart = c.integer(offset) && offset != 0 ? offset : -1;
    s.equalt = 0, s.scl = k_scl_tempered, use_microtonal(s);
  } else if (key("sagittalapprox:") && c.word(a)) {
    // The word read into a only proves that a value is there; the parser needs all the text after
    // the keyword, since a period may follow.
    std::string text = Cursor(line).remaining().substr(std::string("sagittalapprox:").size());
    s.sagittal2scale = parse_sagittalapprox(s, text);
  } else {
    return false;
  }
  return true;
}

// testfile:, inputscl:, den:, basefreq:, afreq:, sagittalbasefreq:, outfreq:.
bool reference_keywords(Settings& s, OptionReader& r, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  double x;
  std::string w;
  if (key("testfile:") && c.rest(w)) {
    store_file_name(s.testfilename, w, "`testfile:'");
    s.generate_testfile = 1;
  } else if (key("inputscl:") && c.rest(w)) {
    // Not in the current folder: perhaps beside the file that names it.
    const std::string found = input_near(w.c_str(), naming_file(s, r));
    // The path that was found is taken only when it is shorter than the capacity of the field;
    // otherwise the name is stored as the line wrote it.
    store_file_name(s.scala_input_file, found.size() < s.scala_input_file.capacity ? found : w,
                    "`inputscl:'");
    s.inputscala = 1, s.scl = k_scl_computed, use_microtonal(s);
  } else if (key("den:") && c.integer(v)) {
    s.denominator = v;
    if (s.denominator <= 0) {
      s.denominator = 16;
      report("\nERROR: INVALID `den:' RESET TO %d\n", 16);
    }
    // The limit of 256 holds only while abcm2ps_den is on. The abcm2ps: keyword applies the same
    // limit when it comes second, so "den: 512" ends as 256 in either order of the two lines.
    if (s.abcm2ps_den != 0 && s.denominator > 256) {
      s.denominator = 256;
      report("\nERROR: INVALID `den:' (USED WITH `abcm2ps:') RESET TO %d\n", 256);
    }
  } else if (key("basefreq:") && c.real(x)) {
    s.basefreq = frequency("basefreq:", x);
    // The degree that the frequency belongs to is optional and falls back to 0, so a second
    // basefreq: line without it also drops the degree given by the first.
    s.basepitch = c.integer(v) ? v : 0;
  } else if (key("afreq:") && c.real(x)) {
    s.a_freq = frequency("afreq:", x);
  } else if (key("sagittalbasefreq:") && c.real(x)) {
    s.sagittal_basefreq = frequency("sagittalbasefreq:", x);
    if (!c.word(w)) {
      s.sagittal_base = "A";
    } else if (w.size() == 1 && w[0] >= 'A' && w[0] <= 'G') {
      s.sagittal_base = w;
    } else {
      fatal(-1,
            "\nERROR: sagittalbasefreq: Invalid nominal '%s'\n       Should be an uppercase letter from A to "
            "G.\n\n",
            w.c_str());
    }
  } else if (key("outfreq:") && c.integer(v)) {
    s.outputfreq = v;
  } else {
    return false;
  }
  return true;
}

// timidity:, snt:, scala:, scalakbm: name a tuning file, or switch it off with "0".
bool tuning_file_keywords(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  std::string w;
  if (key("timidity:") && c.rest(w)) {
    store_file_name(s.timidity_file, w, "`timidity:'");
    // The name "0" only clears the flag: the output mode and abcm2ps_den stay as earlier lines
    // left them. Any other name clears abcm2ps_den and moves the output to twelve tones. The snt:
    // keyword follows the same rule.
    if (w == "0")
      s.timidity = 0;
    else
      s.timidity = 1, s.abcm2ps_den = 0, use_twelve_tones(s);
  } else if (key("snt:") && c.rest(w)) {
    store_file_name(s.snt_file, w, "`snt:'");
    if (w == "0")
      s.snt = 0;
    else
      s.snt = 1, s.abcm2ps_den = 0, use_twelve_tones(s);
  } else if (key("scala:") && c.rest(w)) {
    store_file_name(s.scala_file, w, "`scala:'");
    // This file goes with any output mode, so nothing but its own flag changes; scalakbm: below
    // does force twelve tones, yet keeps abcm2ps_den.
    s.outscala = w == "0" ? 0 : 1;
  } else if (key("scalakbm:") && c.rest(w)) {
    store_file_name(s.scalakbm_file, w, "`scalakbm:'");
    if (w == "0")
      s.outscalakbm = 0;
    else
      s.outscalakbm = 1, use_twelve_tones(s);
  } else {
    return false;
  }
  return true;
}

// abcm2ps:, reduction:, psacc:, showacc:, dumbacc:, defacc:.
bool accidental_keywords(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  std::string a, b;
  if (key("abcm2ps:") && c.integer(v)) {
    s.abcm2ps_den = v;
    // A value outside 0 to 256 becomes 1, not 0, so "abcm2ps: 300" still goes on to select
    // microtonal output below. A plain 0 skips that step and leaves the mode alone.
    if (v > 256 || v < 0) {
      s.abcm2ps_den = 1;
      report("\nERROR: INVALID `abcm2ps:' RESET TO %d\n", 1);
    }
    if (s.abcm2ps_den != 0) {
      use_microtonal(s);
      if (s.denominator > 256 || s.denominator < 0) s.denominator = 256;
    }
  } else if (key("reduction:") && c.integer(v)) {
    s.abcm2ps_reduction = v;
  } else if (key("psacc:") && c.integer(v)) {
    s.abcm2ps_psacc = v;
  } else if (key("showacc:") && c.word(a)) {
    if (a == "every")
      s.showacc = AccidStyle::every;
    else if (a == "changes")
      s.showacc = AccidStyle::changes;
    else
      report("\nERROR: Invalid option in `showacc:' %s (Must be 'every' or 'changes')\n\n", a.c_str());
  } else if (key("dumbacc:") && c.integer(v)) {
    s.accid_dmacros = v;
  } else if (key("defacc:") && c.word(a) && c.word(b)) {
    // naccid is both the count and the next free index, so it grows only when an entry is stored.
    // At 63 entries a further line is reported and dropped, but still counts as applied.
    if (s.naccid >= 63) {
      report("\nERROR: defacc BUFFER FULL\n");
    } else {
      s.accid_def[static_cast<size_t>(s.naccid)].name = a;
      s.accid_def[static_cast<size_t>(s.naccid++)].value = b;
    }
  } else {
    return false;
  }
  return true;
}

// procsag:, procmac:, unknownrefs:, chordchannels:, maqamfont:, skip:, delim:.
bool process_keywords(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  std::string a, b;
  if (key("procsag:") && c.integer(v)) {
    s.procsag = v;
  } else if (key("procmac:") && c.integer(v)) {
    s.procmac = v;
  } else if (key("unknownrefs:") && c.integer(v)) {
    s.unknownrefs = v;
  } else if (key("chordchannels:") && c.integer(v)) {
    s.chordchannels = v;
  } else if (key("maqamfont:") && c.integer(v)) {
    s.embed_maqam_fmt = v;
  } else if (key("skip:") && c.word(a)) {
    s.skipstring = a;
  } else if (key("delim:") && c.word(a)) {
    if (a == "none") {
      s.leftd = "";
      s.rightd = "";
    } else {
      s.leftd = a;
      // With a single word the right delimiter is emptied, so one left by an earlier delim: line
      // does not survive.
      s.rightd = c.word(b) ? b : "";
    }
  } else {
    return false;
  }
  return true;
}

// outputfor:, FOR_MIDI: and FOR_PS:, applied even inside a block.
bool block_keywords(Settings& s, OptionReader& r, const std::string& line) {
  Cursor c(line);
  std::string w;
  if (c.keyword("outputfor:") && c.word(w)) {
    if (w == "PS")
      s.processfor = Target::postscript;
    else if (w == "MIDI")
      s.processfor = Target::midi;
    else
      report("\nERROR: Invalid option in `outputfor:' %s\n\n", w.c_str());
    // An unknown target is reported and processfor keeps its value; the line counts as handled all
    // the same.
    return true;
  }
  // The index doubles as the buffer number kept in whichbuf: 0 for FOR_PS:, 1 for FOR_MIDI:.
  for (int which = 0; which < 2; which++) {
    const char* key = which ? "FOR_MIDI:" : "FOR_PS:";
    Cursor k(line);
    if (!k.keyword(key) || !k.word(w)) continue;
    if (w == "BEGIN") {
      r.whichbuf = which;
      r.ignore = 1;
    } else if (w == "END") {
      // These keywords have to be tried while ignore is set, or the END line would be passed over
      // with the rest of the block and the block would never close.
      r.ignore = 0;
    } else {
      fatal(-1, "\nERROR: Invalid option in %s `%s' (Must be 'BEGIN' or 'END'\n\n", key, w.c_str());
    }
    return true;
  }
  return false;
}

// echo: and commentmark:, taken before comments are cut.
bool early_keywords(Settings& s, OptionReader&, const std::string& line) {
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
  // A line that names the marks contains them, so cutting comments first could remove the very
  // values it sets.
  if (m.keyword("commentmark:") && m.word(open)) {
    m.word(close);
    s.comment[0] = open;
    s.comment[1] = close;
    return true;
  }
  return false;
}

// centre:, name:, mod:/size:, range:, transp:, key:, sagittaloct:.
bool range_keywords(Settings& s, OptionReader&, const std::string& line) {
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
    // A single number gives a range of 128 degrees: "range: -60" becomes -60 to 67. Setting
    // range_given makes set_definition_range use ambito instead of working the range out from the
    // MIDI keys.
    s.ambito = {v, c.integer(w) ? w : v + 127};
    s.range_given = 1;
  } else if (key("transp:") && c.integer(v)) {
    s.transp = v;
  } else if (key("key:") && c.integer(v)) {
    s.keymodulation = v;
  } else if (key("sagittaloct:") && c.integer(v)) {
    if (!c.integer(w)) w = 0;
    // The two octaves are checked separately, so one bad value does not discard the other:
    // "sagittaloct: 12 3" gives 5 and 3.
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
bool alias_keywords(Settings& s, OptionReader&, const std::string& line) {
  const char* keys[] = {"alias:", "aliasabc:", "aliassagittal:"};
  std::array<int, 10>* lists[] = {&s.indalias, &s.abcalias, &s.sagittalias};
  for (int i = 0; i < 3; i++) {
    Cursor c(line);
    // Numbers are tried first, for all three keywords. "alias: all" yields no number, so
    // column_list answers false and the second loop takes the line.
    if (c.keyword(keys[i]) && column_list(c, *lists[i])) return true;
  }
  for (int i = 0; i < 3; i++) {
    Cursor c(line);
    std::string w;
    if (!c.keyword(keys[i]) || !c.word(w) || (w != "all" && w != "*")) continue;
    for (int k = 0; k < 10; k++) {
      // The word form also fills indalias, whichever keyword it follows, so "aliasabc: all" opens
      // columns 0 to 9 in two lists, whereas "aliasabc: 1" changes only abcalias.
      s.indalias[static_cast<size_t>(k)] = k;
      (*lists[i])[static_cast<size_t>(k)] = k;
    }
    return true;
  }
  return false;
}

// up:, down:, updown:, fixupdown:, modnum:, modnumsep:, undef:.
bool mark_keywords(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  std::string a, b;
  int v;
  if (key("up:") && c.word(a)) {
    s.up = a;
    // Giving an octave mark by name switches the numbered form off, so a modnum: line has to come
    // after up:, down: or updown: to take effect.
    s.oitavanum = 0;
  } else if (key("down:") && c.word(a)) {
    s.down = a;
    s.oitavanum = 0;
  } else if (key("updown:") && c.word(a)) {
    s.up = a;
    // With one word only the upper mark changes, and down keeps its earlier value.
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
bool mode_keywords(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  std::string w;
  if (key("chromatic:") && c.integer(v)) {
    s.chroma = v;
    if (v) s.outputmode = OutputMode::chromatic, s.microtonal = 0;
  } else if (key("diatonic:") && c.integer(v)) {
    // The sense is inverted: "diatonic: 1" makes chroma 0, and "diatonic: 0" makes it 1 without
    // touching outputmode.
    s.chroma = v == 0 ? 1 : 0;
    if (v) s.outputmode = OutputMode::diatonic, s.microtonal = 0;
  } else if (key("microtonal:") && c.integer(v)) {
    s.microtonal = v;
    if (v) s.outputmode = OutputMode::microtonal, s.chroma = 1;
  } else if (key("replace:") && c.integer(v)) {
    s.replace = v;
    // A negative number is stored in replace but selects no mode. The line clears replace_abc in
    // either case, which undoes an earlier replaceabc:.
    if (v >= 0) s.chroma = 1, s.outputmode = OutputMode::replacement;
    s.replace_abc = 0;
  } else if (key("replaceabc:") && c.integer(v)) {
    s.replace = v;
    if (v >= 0) s.chroma = 1, s.replace_abc = 1, s.replace_updown = 1, s.outputmode = OutputMode::replacement;
    s.abcnoaccid = c.word(w) && w == "noaccid" ? 1 : 0;
  } else if (key("replacesagittal:") && c.integer(v)) {
    s.replace = v;
    if (v >= 0)
      s.chroma = 1, s.replace_sagittal = 1, s.replace_updown = 1, s.outputmode = OutputMode::replacement;
    // The two flags change only when a word is given, and then together, so "visibleaccid" also
    // clears sagittalnoaccid. In replaceabc: a missing word clears abcnoaccid instead.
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
bool nominal_keyword(Settings& s, OptionReader&, const std::string& line) {
  Cursor c(line);
  int v;
  std::string w;
  if (!c.keyword("replacenominal:") || !c.integer(v)) return false;
  s.replace_nominal = v < 0 ? 0 : v;
  if (c.word(w)) {
    // The offset is the letter's place in k_abcnominals, where the lower-case letters follow seven
    // places after the capitals; each ' or ` then adds 7 and each comma takes 7 away. So "c'"
    // gives 7 + 7 = 14 and "G," gives 4 - 7 = -3.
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

// Since fatal ends the run, callers store the result without a check of their own.
double pitch_value(const std::string& word) {
  const double cents = scl2cents(word.c_str());
  if (!std::isfinite(cents)) fatal(-1, "\nERROR: Invalid pitch value `%s'\n\n", word.c_str());
  return cents;
}

// Zero passes, so "1/1" is accepted as a period of 0 cents; midi_degrees answers false for such a
// period, and the range then falls back to ambito.
double period_value(const std::string& word) {
  const double cents = pitch_value(word);
  if (cents < 0.0) fatal(-1, "\nERROR: Invalid pitch value `%s'\n\n", word.c_str());
  return cents;
}

}  // namespace tnv
