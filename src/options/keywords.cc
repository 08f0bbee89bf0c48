/*
 * Turns one option line into changes of the settings. A constant table pairs each keyword with a
 * small function. keyword_of() finds the row whose name starts the line, and apply_keyword() steps
 * a Cursor past that name and lets the row's function read the values after it. The functions
 * write straight into Settings, or into the OptionReader for the block lines, so when several
 * lines touch the same field the last one applied decides. They answer false when a needed value
 * is absent, report some bad values and carry on, and end the run through fatal() for others.
 */
#include "options/keywords.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/chars.h"
#include "common/fatal.h"
#include "common/filename.h"
#include "common/outfile.h"
#include "tuning/interval.h"
#include "tuning/scala.h"
#include "tuning/scale.h"

namespace tnv {

namespace {

// The position of a letter is its nominal number counted from C: C is 0, B is 6, c is 7 and b is
// 13. replacenominal() relies on this order.
constexpr char k_abcnominals[] = "CDEFGABcdefgab";

// Reads up to ten column numbers; the entries after the last one given become -1.
bool column_list(Cursor& c, std::array<int, 10>& list) {
  // The numbers go to a local array first, so a line without any number leaves the caller's list
  // as it was. columns() needs that, because it may still find the word "all" there.
  std::array<int, 10> read{};
  int n = 0;
  int v;
  while (n < 10 && c.integer(v)) read[static_cast<size_t>(n++)] = v;
  if (n == 0) return false;
  // A shorter list must not keep old entries: after "1 3" the list is 1, 3 and eight times -1.
  // defining_columns() stops at the first negative entry.
  list.fill(-1);
  for (int i = 0; i < n; i++) list[static_cast<size_t>(i)] = read[static_cast<size_t>(i)];
  return true;
}

// A reference frequency must be a positive finite number of hertz.
double frequency(const char* key, double hz) {
  // The isfinite() test is needed beside the comparison, since a NaN is not <= 0 and would pass
  // it.
  if (!std::isfinite(hz) || hz <= 0)
    fatal(-1, "\nERROR: Invalid frequency for `%s' (%g): must be a positive number of hertz\n\n", key, hz);
  return hz;
}

// The file whose option lines are being applied (the tonvelt input file or the abp file), whose
// folder the files they name are looked for in; empty for the command line and standard input.
const char* naming_file(const Settings& s, const OptionReader& r) {
  // An input name of "-" stands for the built-in scale, so there is no file and no folder to look
  // in.
  if (r.line_source == LineSource::input_file && s.inputfromfile && s.infile != "-") return s.infile.c_str();
  if (r.line_source == LineSource::abp_file && s.inputabpfile) return s.abpfile.c_str();
  return "";
}

// Reads the value of sagittalapprox: (trimmed in place) into the Sagittal approximation tuning.
int parse_sagittalapprox(Settings& s, std::string& text) {
  // A first word with a point or a slash is a generator and selects a linear tuning; a plain
  // integer is a number of equal steps. So "3/2" sets sag_generator and sag_lineart, while "31"
  // sets sag_modulo to 31 and sag_equalt. Each choice clears the flag of the other, so the two are
  // not both left on.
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
  // The second word is the period. Without it the period goes back to 1200 cents, an octave,
  // whatever an earlier line had set.
  s.sag_sclmodulo = c.word(second) ? period_value(second) : 1200.0;
  return 1;
}

// Microtonal output: the definitions are the notes of the scale with fractional accidentals.
void use_microtonal(Settings& s) {
  // The flag and the output mode are set together; the chroma setting is left to the callers.
  s.microtonal = 1;
  s.outputmode = OutputMode::microtonal;
}

// Twelve-tone output, for the tuning files that retune the twelve notes of each octave.
void use_twelve_tones(Settings& s) {
  // All three fields change together, so a tuning file line that comes after equaltemp: or scl:
  // takes the output out of microtonal mode, and one that comes before is overridden by them.
  s.chroma = 1;
  s.microtonal = 0;
  s.outputmode = OutputMode::chromatic;
}

// A positive size also fixes the modulo, and 0 releases it again. A negative value is stored but
// leaves force_modulo unchanged.
void set_modulo(Settings& s, int v) {
  s.modulo = v;
  if (v > 0) s.force_modulo = 1;
  if (v == 0) s.force_modulo = 0;
}

// Each keyword's effect, in the order of the table below. They answer false when the values are not
// the ones the keyword needs.

// outputfor:, FOR_MIDI: and FOR_PS:, applied even inside a block.

bool outputfor(Settings& s, OptionReader&, Cursor& c) {
  std::string w;
  if (!c.word(w)) return false;
  if (w == "PS")
    s.processfor = Target::postscript;
  else if (w == "MIDI")
    s.processfor = Target::midi;
  else
    report("\nERROR: Invalid option in `outputfor:' %s\n\n", w.c_str());
  // An unknown word still counts as a handled option line: it is reported and the target stays as
  // it was.
  return true;
}

// A FOR_PS: (which 0) or FOR_MIDI: (which 1) line, named key in its message.
bool block(OptionReader& r, Cursor& c, int which, const char* key) {
  // BEGIN records which block is open and raises ignore; END only lowers ignore and does not look
  // at which. Any other word ends the run, as the extent of the block would be unknown.
  std::string w;
  if (!c.word(w)) return false;
  if (w == "BEGIN") {
    r.whichbuf = which;
    r.ignore = 1;
  } else if (w == "END") {
    r.ignore = 0;
  } else {
    fatal(-1, "\nERROR: Invalid option in %s `%s' (Must be 'BEGIN' or 'END'\n\n", key, w.c_str());
  }
  return true;
}

bool for_midi(Settings&, OptionReader& r, Cursor& c) { return block(r, c, 1, "FOR_MIDI:"); }
bool for_ps(Settings&, OptionReader& r, Cursor& c) { return block(r, c, 0, "FOR_PS:"); }

// echo: and commentmark:, taken before comments are cut.

bool echo(Settings& s, OptionReader&, Cursor& c) {
  // At most 127 texts are kept. With textbuflen at 126 the text goes to row 126 and the count
  // becomes 127; from then on a text is reported and dropped, yet the line still counts as an
  // option.
  if (s.textbuflen >= 127)
    report("\nERROR: TEXT BUFFER OVERFULL\n\n");
  else
    s.textbuf[static_cast<size_t>(s.textbuflen++)] = c.remaining();
  return true;
}

// The closing mark is optional, so the result of reading it is not checked.
bool commentmark(Settings& s, OptionReader&, Cursor& c) {
  std::string open, close;
  if (!c.word(open)) return false;
  c.word(close);
  s.comment[0] = open;
  s.comment[1] = close;
  return true;
}

// The range and the name of the tuning.

bool centre(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.centro); }

bool name(Settings& s, OptionReader&, Cursor& c) {
  std::string text;
  if (!c.rest(text)) return false;
  s.sname = text;
  return true;
}

// Serves both mod: and size:, which are two names for the same setting.
bool size(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  set_modulo(s, v);
  return true;
}

bool range(Settings& s, OptionReader&, Cursor& c) {
  int v, w;
  if (!c.integer(v)) return false;
  // With one value the range covers 128 degrees: "-60" gives -60 to 67. range_given records that
  // the range came from an option line and is not the default.
  s.ambito = {v, c.integer(w) ? w : v + 127};
  s.range_given = 1;
  return true;
}

bool transp(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.transp); }
bool key(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.keymodulation); }

// The two values are checked separately, each against -9 to 9, and only the bad one is replaced:
// "12 3" gives 5 and 3. A missing second value is 0. The line is accepted in either case.
bool sagittaloct(Settings& s, OptionReader&, Cursor& c) {
  int v, w;
  if (!c.integer(v)) return false;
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
  return true;
}

// alias:, aliasabc:, aliassagittal: with numbers into list, or with "all" / "*" into list and
// indalias both.
bool columns(Settings& s, Cursor& c, std::array<int, 10>& list) {
  // column_list() moves the cursor while it looks for numbers, so a copy taken beforehand is used
  // to read the word from the start of the values.
  Cursor words = c;
  if (column_list(c, list)) return true;
  std::string w;
  if (!words.word(w) || (w != "all" && w != "*")) return false;
  // Entry k gets column k, so all ten columns 0 to 9 are listed. With plain numbers only the given
  // list changes; syncalias() adds the ABC and Sagittal columns to indalias afterwards.
  for (int k = 0; k < 10; k++) {
    s.indalias[static_cast<size_t>(k)] = k;
    list[static_cast<size_t>(k)] = k;
  }
  return true;
}

bool alias(Settings& s, OptionReader&, Cursor& c) { return columns(s, c, s.indalias); }
bool aliasabc(Settings& s, OptionReader&, Cursor& c) { return columns(s, c, s.abcalias); }
bool aliassagittal(Settings& s, OptionReader&, Cursor& c) { return columns(s, c, s.sagittalias); }

// Octave marks and numbers.

bool up(Settings& s, OptionReader&, Cursor& c) {
  std::string a;
  if (!c.word(a)) return false;
  s.up = a;
  // Giving a mark also selects marks over numbers, because alias() writes the period as marks when
  // oitavanum is 0. A modnum: line applied later can switch numbers on again.
  s.oitavanum = 0;
  return true;
}

bool down(Settings& s, OptionReader&, Cursor& c) {
  std::string a;
  if (!c.word(a)) return false;
  s.down = a;
  s.oitavanum = 0;
  return true;
}

bool updown(Settings& s, OptionReader&, Cursor& c) {
  std::string a, b;
  if (!c.word(a)) return false;
  s.up = a;
  // With a single word only the up mark changes and the down mark keeps its value.
  if (c.word(b)) s.down = b;
  s.oitavanum = 0;
  return true;
}

bool fixupdown(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.fix_updown); }
bool modnum(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.oitavanum); }

bool modnumsep(Settings& s, OptionReader&, Cursor& c) {
  std::string a;
  if (!c.integer(s.oitavasep)) return false;
  // Only the first character of the word is used, and without a word the separator returns to a
  // point. For the name C in period 2, "1 _" gives C_2 and "1" gives C.2.
  s.oitavasepchar = c.word(a) ? a[0] : '.';
  return true;
}

bool undef(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.undef); }

// The output mode.

bool chromatic(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  s.chroma = v;
  // A value of 0 changes only chroma; the output mode and the microtonal flag stay as earlier
  // lines left them.
  if (v) s.outputmode = OutputMode::chromatic, s.microtonal = 0;
  return true;
}

bool diatonic(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  // The sense is turned round, as chroma is the opposite of diatonic: "diatonic: 1" stores 0 and
  // "diatonic: 0" stores 1.
  s.chroma = v == 0 ? 1 : 0;
  if (v) s.outputmode = OutputMode::diatonic, s.microtonal = 0;
  return true;
}

bool microtonal(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  s.microtonal = v;
  // Switching on also sets chroma; switching off clears the flag alone and does not pick another
  // output mode.
  if (v) s.outputmode = OutputMode::microtonal, s.chroma = 1;
  return true;
}

// A column of 0 or more selects replacement output. A negative one is stored without touching the
// output mode, and alias() matches no column with it.
bool replace(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  s.replace = v;
  if (v >= 0) s.chroma = 1, s.outputmode = OutputMode::replacement;
  s.replace_abc = 0;
  return true;
}

bool replaceabc(Settings& s, OptionReader&, Cursor& c) {
  int v;
  std::string w;
  if (!c.integer(v)) return false;
  s.replace = v;
  if (v >= 0) s.chroma = 1, s.replace_abc = 1, s.replace_updown = 1, s.outputmode = OutputMode::replacement;
  // The accidental choice is made anew by each line: without the word "noaccid" it is switched
  // off, even if an earlier line had switched it on.
  s.abcnoaccid = c.word(w) && w == "noaccid" ? 1 : 0;
  return true;
}

bool replacesagittal(Settings& s, OptionReader&, Cursor& c) {
  int v;
  std::string w;
  if (!c.integer(v)) return false;
  s.replace = v;
  if (v >= 0)
    s.chroma = 1, s.replace_sagittal = 1, s.replace_updown = 1, s.outputmode = OutputMode::replacement;
  // Unlike replaceabc:, a line without a second word keeps both accidental flags. With a word, at
  // most one of them ends up set, because each is compared with its own name and cleared
  // otherwise.
  if (c.word(w)) {
    s.sagittalnoaccid = w == "noaccid" ? 1 : 0;
    s.sagittalvisibleaccid = w == "visibleaccid" ? 1 : 0;
  }
  return true;
}

bool replaceupdn(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.replace_updown); }

// replacenominal: n [w], with its trace line.
bool replacenominal(Settings& s, OptionReader&, Cursor& c) {
  int v;
  std::string w;
  if (!c.integer(v)) return false;
  // alias() takes 0 as "no nominal replacement", so negative values are brought to 0.
  s.replace_nominal = v < 0 ? 0 : v;
  if (c.word(w)) {
    // The letter sets the offset and each octave mark then moves it by the seven nominals of an
    // octave. So "d'" gives 8 + 7 = 15 and "G," gives 4 - 7 = -3. If the first character is no
    // nominal, the marks count from the offset already stored.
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

// The source of the pitches.

bool scl(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  // The sign matters beyond this function: alias() subtracts the centre from a degree only while
  // scl is negative.
  s.scl = v;
  if (v >= 0)
    use_microtonal(s);
  else
    s.microtonal = 0, s.chroma = 1;
  return true;
}

bool sclmod(Settings& s, OptionReader&, Cursor& c) {
  std::string a;
  if (!c.word(a)) return false;
  s.sclmodulo = period_value(a);
  return true;
}

bool equaltemp(Settings& s, OptionReader&, Cursor& c) {
  int v;
  std::string a;
  if (!c.integer(v)) return false;
  set_modulo(s, v);
  // The period is set even when it is not given, so a sclmod: line has an effect only when it
  // comes after this one. "equaltemp: 19" gives 19 degrees, a fixed modulo and a period of 1200
  // cents.
  s.sclmodulo = c.word(a) ? period_value(a) : 1200.0;
  // Clearing lineart keeps equal and linear temperament from being on together; lineartemp()
  // clears equalt for the same reason.
  s.equalt = 1, s.lineart = 0, s.scl = k_scl_tempered, use_microtonal(s);
  return true;
}

bool lineartemp(Settings& s, OptionReader&, Cursor& c) {
  int v, offset;
  std::string a, b;
  if (!c.integer(v)) return false;
  s.modulo = v;
  // set_modulo() is not used here: a negative size clears force_modulo, where set_modulo() would
  // keep it.
  s.force_modulo = v > 0 ? 1 : 0;
  s.sclmodulo = c.word(a) ? period_value(a) : 1200.0;
  // The values are read by position, so a generator can only be given after a period. The default
  // is the ratio 3/2, about 701.955 cents.
  s.generator = c.word(b) ? pitch_value(b) : interv2cents(1.5);
  // lineart is both the offset and the sign that a linear temperament is in use, so it must not be
  // 0. A missing or zero offset becomes -1.
  s.lineart = c.integer(offset) && offset != 0 ? offset : -1;
  s.equalt = 0, s.scl = k_scl_tempered, use_microtonal(s);
  return true;
}

bool sagittalapprox(Settings& s, OptionReader&, Cursor& c) {
  // The text is copied before the cursor moves on. The word read next only proves that there is a
  // value; the parsing is done on the copy, which gets trimmed in place.
  std::string text = c.remaining();
  std::string a;
  if (!c.word(a)) return false;
  s.sagittal2scale = parse_sagittalapprox(s, text);
  return true;
}

// Reference frequencies, the test file and the Scala file.

bool testfile(Settings& s, OptionReader&, Cursor& c) {
  std::string w;
  if (!c.rest(w)) return false;
  store_file_name(s.testfilename, w, "`testfile:'");
  s.generate_testfile = 1;
  return true;
}

bool inputscl(Settings& s, OptionReader& r, Cursor& c) {
  std::string w;
  if (!c.rest(w)) return false;
  // Not in the current folder: perhaps beside the file that names it.
  const std::string found = input_near(w.c_str(), naming_file(s, r));
  // The capacity counts the closing NUL, so a path must be shorter than it to fit whole. A longer
  // one is passed over for the name as it was written.
  store_file_name(s.scala_input_file, found.size() < s.scala_input_file.capacity ? found : w, "`inputscl:'");
  s.inputscala = 1, s.scl = k_scl_computed, use_microtonal(s);
  return true;
}

bool den(Settings& s, OptionReader&, Cursor& c) {
  if (!c.integer(s.denominator)) return false;
  // The value is already stored at this point and is corrected in place: 0 or less becomes 16.
  if (s.denominator <= 0) {
    s.denominator = 16;
    report("\nERROR: INVALID `den:' RESET TO %d\n", 16);
  }
  // The limit of 256 holds only together with abcm2ps:. It is checked here and in abcm2ps(), so it
  // applies whichever line comes first: "den: 1024" after "abcm2ps: 1" gives 256.
  if (s.abcm2ps_den != 0 && s.denominator > 256) {
    s.denominator = 256;
    report("\nERROR: INVALID `den:' (USED WITH `abcm2ps:') RESET TO %d\n", 256);
  }
  return true;
}

bool basefreq(Settings& s, OptionReader&, Cursor& c) {
  double x;
  int v;
  if (!c.real(x)) return false;
  s.basefreq = frequency("basefreq:", x);
  // The pitch that has this frequency is optional and falls back to 0, not to the value of an
  // earlier line.
  s.basepitch = c.integer(v) ? v : 0;
  return true;
}

bool afreq(Settings& s, OptionReader&, Cursor& c) {
  double x;
  if (!c.real(x)) return false;
  s.a_freq = frequency("afreq:", x);
  return true;
}

bool sagittalbasefreq(Settings& s, OptionReader&, Cursor& c) {
  double x;
  std::string w;
  if (!c.real(x)) return false;
  s.sagittal_basefreq = frequency("sagittalbasefreq:", x);
  // The nominal defaults to A. Otherwise it must be one uppercase letter: "C" is stored, while "c"
  // or "Bb" ends the run.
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
  return true;
}

bool outfreq(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.outputfreq); }

// The tuning files, each named or switched off with "0".

bool timidity(Settings& s, OptionReader&, Cursor& c) {
  std::string w;
  if (!c.rest(w)) return false;
  store_file_name(s.timidity_file, w, "`timidity:'");
  // The word "0" clears only the flag. The name is stored all the same, and an output mode that an
  // earlier timidity: line selected is not restored.
  if (w == "0")
    s.timidity = 0;
  else
    s.timidity = 1, s.abcm2ps_den = 0, use_twelve_tones(s);
  return true;
}

bool snt(Settings& s, OptionReader&, Cursor& c) {
  std::string w;
  if (!c.rest(w)) return false;
  store_file_name(s.snt_file, w, "`snt:'");
  // As with timidity:, naming a file switches abcm2ps accidentals off and selects twelve-tone
  // output; "0" does neither.
  if (w == "0")
    s.snt = 0;
  else
    s.snt = 1, s.abcm2ps_den = 0, use_twelve_tones(s);
  return true;
}

bool scala(Settings& s, OptionReader&, Cursor& c) {
  std::string w;
  if (!c.rest(w)) return false;
  store_file_name(s.scala_file, w, "`scala:'");
  // A Scala file can be written beside any kind of output, so the output mode is left alone.
  s.outscala = w == "0" ? 0 : 1;
  return true;
}

bool scalakbm(Settings& s, OptionReader&, Cursor& c) {
  std::string w;
  if (!c.rest(w)) return false;
  store_file_name(s.scalakbm_file, w, "`scalakbm:'");
  // Naming a file selects twelve-tone output but, unlike timidity: and snt:, keeps abcm2ps_den.
  if (w == "0")
    s.outscalakbm = 0;
  else
    s.outscalakbm = 1, use_twelve_tones(s);
  return true;
}

// Fractional accidentals and accidental macros.

bool abcm2ps(Settings& s, OptionReader&, Cursor& c) {
  int v;
  if (!c.integer(v)) return false;
  s.abcm2ps_den = v;
  // Outside 0 to 256 the value becomes 1, not 0, so a bad number still switches these accidentals
  // on.
  if (v > 256 || v < 0) {
    s.abcm2ps_den = 1;
    report("\nERROR: INVALID `abcm2ps:' RESET TO %d\n", 1);
  }
  if (s.abcm2ps_den != 0) {
    use_microtonal(s);
    // A denominator set earlier, or the default of 4096, is brought down to 256 without a message.
    if (s.denominator > 256 || s.denominator < 0) s.denominator = 256;
  }
  return true;
}

bool reduction(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.abcm2ps_reduction); }
bool psacc(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.abcm2ps_psacc); }

bool showacc(Settings& s, OptionReader&, Cursor& c) {
  std::string a;
  // A word that is neither of the two is reported and keeps the current style, but the line counts
  // as handled.
  if (!c.word(a)) return false;
  if (a == "every")
    s.showacc = AccidStyle::every;
  else if (a == "changes")
    s.showacc = AccidStyle::changes;
  else
    report("\nERROR: Invalid option in `showacc:' %s (Must be 'every' or 'changes')\n\n", a.c_str());
  return true;
}

bool dumbacc(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.accid_dmacros); }

bool defacc(Settings& s, OptionReader&, Cursor& c) {
  std::string a, b;
  if (!c.word(a) || !c.word(b)) return false;
  // At most 63 definitions are kept; a further one is reported and dropped.
  if (s.naccid >= 63) {
    report("\nERROR: defacc BUFFER FULL\n");
  } else {
    s.accid_def[static_cast<size_t>(s.naccid)].name = a;
    // The count goes up only with the second assignment, so the name and the value land in the
    // same row.
    s.accid_def[static_cast<size_t>(s.naccid++)].value = b;
  }
  return true;
}

// Processing of the abp file and the names in it.

bool procsag(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.procsag); }
bool procmac(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.procmac); }
bool unknownrefs(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.unknownrefs); }
bool splitchords(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.splitchords); }
bool maqamfont(Settings& s, OptionReader&, Cursor& c) { return c.integer(s.embed_maqam_fmt); }

bool skip(Settings& s, OptionReader&, Cursor& c) {
  std::string a;
  if (!c.word(a)) return false;
  // alias() turns a word of a scale line that equals this marker into an empty name, so the
  // columns after it keep their numbers.
  s.skipstring = a;
  return true;
}

bool delim(Settings& s, OptionReader&, Cursor& c) {
  std::string a, b;
  if (!c.word(a)) return false;
  if (a == "none") {
    s.leftd = "";
    s.rightd = "";
  } else {
    s.leftd = a;
    // A single delimiter clears the right one, so a value from an earlier line does not stay
    // behind.
    s.rightd = c.word(b) ? b : "";
  }
  return true;
}

// These short names fill the second field of the table below. The last field is true for echo: and
// defacc:, the two keywords that append an entry each time they are applied, so replaying their
// lines without care would add duplicates.
constexpr KeywordStep k_block = KeywordStep::block;
constexpr KeywordStep k_early = KeywordStep::early;
constexpr KeywordStep k_normal = KeywordStep::normal;

// Every option keyword: the one place that names each.
constexpr Keyword k_keywords[] = {
    {"outputfor:", k_block, outputfor, false},
    {"FOR_MIDI:", k_block, for_midi, false},
    {"FOR_PS:", k_block, for_ps, false},
    {"echo:", k_early, echo, true},
    {"commentmark:", k_early, commentmark, false},
    {"centre:", k_normal, centre, false},
    {"center:", k_normal, centre, false},
    {"name:", k_normal, name, false},
    {"mod:", k_normal, size, false},
    {"size:", k_normal, size, false},
    {"range:", k_normal, range, false},
    {"transp:", k_normal, transp, false},
    {"key:", k_normal, key, false},
    {"sagittaloct:", k_normal, sagittaloct, false},
    {"alias:", k_normal, alias, false},
    {"aliasabc:", k_normal, aliasabc, false},
    {"aliassagittal:", k_normal, aliassagittal, false},
    {"up:", k_normal, up, false},
    {"down:", k_normal, down, false},
    {"updown:", k_normal, updown, false},
    {"fixupdown:", k_normal, fixupdown, false},
    {"modnum:", k_normal, modnum, false},
    {"modnumsep:", k_normal, modnumsep, false},
    {"undef:", k_normal, undef, false},
    {"chromatic:", k_normal, chromatic, false},
    {"diatonic:", k_normal, diatonic, false},
    {"microtonal:", k_normal, microtonal, false},
    {"replace:", k_normal, replace, false},
    {"replaceabc:", k_normal, replaceabc, false},
    {"replacesagittal:", k_normal, replacesagittal, false},
    {"replaceupdn:", k_normal, replaceupdn, false},
    {"replacenominal:", k_normal, replacenominal, false},
    {"scl:", k_normal, scl, false},
    {"sclmod:", k_normal, sclmod, false},
    {"equaltemp:", k_normal, equaltemp, false},
    {"lineartemp:", k_normal, lineartemp, false},
    {"sagittalapprox:", k_normal, sagittalapprox, false},
    {"testfile:", k_normal, testfile, false},
    {"inputscl:", k_normal, inputscl, false},
    {"den:", k_normal, den, false},
    {"basefreq:", k_normal, basefreq, false},
    {"afreq:", k_normal, afreq, false},
    {"sagittalbasefreq:", k_normal, sagittalbasefreq, false},
    {"outfreq:", k_normal, outfreq, false},
    {"timidity:", k_normal, timidity, false},
    {"snt:", k_normal, snt, false},
    {"scala:", k_normal, scala, false},
    {"scalakbm:", k_normal, scalakbm, false},
    {"abcm2ps:", k_normal, abcm2ps, false},
    {"reduction:", k_normal, reduction, false},
    {"psacc:", k_normal, psacc, false},
    {"showacc:", k_normal, showacc, false},
    {"dumbacc:", k_normal, dumbacc, false},
    {"defacc:", k_normal, defacc, true},
    {"procsag:", k_normal, procsag, false},
    {"procmac:", k_normal, procmac, false},
    {"unknownrefs:", k_normal, unknownrefs, false},
    {"splitchords:", k_normal, splitchords, false},
    {"maqamfont:", k_normal, maqamfont, false},
    {"skip:", k_normal, skip, false},
    {"delim:", k_normal, delim, false},
};

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run.
std::span<const Keyword> option_keywords() { return k_keywords; }

// Matching is exact: case counts, and a blank before the keyword means no match. Each name ends in
// its only colon, so none is the beginning of another: "aliasabc: 2" does not match "alias:".
const Keyword* keyword_of(std::string_view line) {
  if (line.empty()) return nullptr;
  // The keywords by their first character, in the order of the table.
  static const std::array<std::vector<const Keyword*>, 256> by_first = [] {
    std::array<std::vector<const Keyword*>, 256> table;
    // The cast keeps the index in 0 to 255 where char is signed. The stored pointers lead into the
    // constant table, so they stay valid.
    for (const Keyword& k : k_keywords) table[static_cast<unsigned char>(k.name[0])].push_back(&k);
    return table;
  }();
  for (const Keyword* k : by_first[static_cast<unsigned char>(line[0])])
    if (line.starts_with(k->name)) return k;
  return nullptr;
}

// The cursor must first step past the keyword, so that the function starts at its values. False
// means that the name did not match or that the function refused the values; some settings may
// have been written by then.
bool apply_keyword(const Keyword& k, Settings& s, OptionReader& r, const std::string& line) {
  Cursor c(line);
  // The names are literals: each ends in a NUL.
  return c.keyword(k.name.data()) && k.apply(s, r, c);
}

double pitch_value(const std::string& word) {
  const double cents = scl2cents(word.c_str());
  // Text that gives no finite number of cents ends the run here, so no infinity or NaN reaches the
  // scale settings through this function.
  if (!std::isfinite(cents)) fatal(-1, "\nERROR: Invalid pitch value `%s'\n\n", word.c_str());
  return cents;
}

double period_value(const std::string& word) {
  const double cents = pitch_value(word);
  // A pitch may lie below the starting note, but a period may not be negative.
  if (cents < 0.0) fatal(-1, "\nERROR: Invalid pitch value `%s'\n\n", word.c_str());
  return cents;
}

}  // namespace tnv
