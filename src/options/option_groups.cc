#include <cmath>

#include "common/fatal.h"
#include "common/outfile.h"
#include "driver/options.h"
#include "driver/values.h"
#include "tuning/interval.h"

namespace tnv {

namespace {

// A reference frequency must be a positive finite number of hertz.
double frequency(const char* key, double hz) {
  if (!std::isfinite(hz) || hz <= 0)
    fatal(-1, "\nERROR: Invalid frequency for `%s' (%g): must be a positive number of hertz\n\n", key, hz);
  return hz;
}

void set_modulo(Settings& s, int v) {
  s.modulo = v;
  if (v > 0) s.force_modulo = 1;
  if (v == 0) s.force_modulo = 0;
}

// scl:, sclmod:, equaltemp:, lineartemp:, sagittalapprox:.
bool source_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v, offset;
  std::string a, b;
  if (key("scl:") && c.integer(v)) {
    s.scl = v;
    if (v >= 0)
      s.microtonal = 1, s.outputmode = OutputMode::microtonal;
    else
      s.microtonal = 0, s.chroma = 1;
  } else if (key("sclmod:") && c.word(a)) {
    s.sclmodulo = pitch_value(a);
  } else if (key("equaltemp:") && c.integer(v)) {
    set_modulo(s, v);
    s.sclmodulo = c.word(a) ? pitch_value(a) : 1200.0;
    s.equalt = 1, s.lineart = 0, s.scl = 1000, s.microtonal = 1, s.outputmode = OutputMode::microtonal;
  } else if (key("lineartemp:") && c.integer(v)) {
    s.modulo = v;
    s.force_modulo = v > 0 ? 1 : 0;
    s.sclmodulo = c.word(a) ? pitch_value(a) : 1200.0;
    s.generator = c.word(b) ? pitch_value(b) : interv2cents(1.5);
    s.lineart = c.integer(offset) && offset != 0 ? offset : -1;
    s.equalt = 0, s.scl = 1000, s.microtonal = 1, s.outputmode = OutputMode::microtonal;
  } else if (key("sagittalapprox:") && c.word(a)) {
    std::string text = Cursor(line).remaining().substr(std::string("sagittalapprox:").size());
    s.sagittal2scale = parse_sagittalapprox(s, text);
  } else {
    return false;
  }
  return true;
}

// testfile:, inputscl:, den:, basefreq:, afreq:, sagittalbasefreq:, outfreq:.
bool reference_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  double x;
  std::string w;
  if (key("testfile:") && c.rest(w)) {
    s.testfilename = w;
    s.generate_testfile = 1;
  } else if (key("inputscl:") && c.rest(w)) {
    // Not in the current folder: perhaps beside the file that names it.
    const std::string found = input_near(w.c_str(), naming_file(s));
    s.scala_input_file = found.size() < s.scala_input_file.capacity ? found : w;
    s.inputscala = 1, s.microtonal = 1, s.outputmode = OutputMode::microtonal, s.scl = 10000;
  } else if (key("den:") && c.integer(v)) {
    s.denominator = v;
    if (s.denominator <= 0) {
      s.denominator = 16;
      report("\nERROR: INVALID `den:' RESET TO %d\n", 16);
    }
    if (s.abcm2ps_den != 0 && s.denominator > 256) {
      s.denominator = 256;
      report("\nERROR: INVALID `den:' (USED WITH `abcm2ps:') RESET TO %d\n", 256);
    }
  } else if (key("basefreq:") && c.real(x)) {
    s.basefreq = frequency("basefreq:", x);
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
bool tuning_file_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  std::string w;
  if (key("timidity:") && c.rest(w)) {
    s.timidity_file = w;
    if (w == "0")
      s.timidity = 0;
    else
      s.timidity = 1, s.chroma = 1, s.microtonal = 0, s.abcm2ps_den = 0, s.outputmode = OutputMode::chromatic;
  } else if (key("snt:") && c.rest(w)) {
    s.snt_file = w;
    if (w == "0")
      s.snt = 0;
    else
      s.snt = 1, s.outputmode = OutputMode::chromatic, s.chroma = 1, s.microtonal = 0, s.abcm2ps_den = 0;
  } else if (key("scala:") && c.rest(w)) {
    s.scala_file = w;
    s.outscala = w == "0" ? 0 : 1;
  } else if (key("scalakbm:") && c.rest(w)) {
    s.scalakbm_file = w;
    if (w == "0")
      s.outscalakbm = 0;
    else
      s.outscalakbm = 1, s.chroma = 1, s.microtonal = 0, s.outputmode = OutputMode::chromatic;
  } else {
    return false;
  }
  return true;
}

// abcm2ps:, reduction:, psacc:, dumbacc:, defacc:.
bool accidental_keywords(Settings& s, const std::string& line) {
  Cursor c(line);
  auto key = [&](const char* k) { return (c = Cursor(line)).keyword(k); };
  int v;
  std::string a, b;
  if (key("abcm2ps:") && c.integer(v)) {
    s.abcm2ps_den = v;
    if (v > 256 || v < 0) {
      s.abcm2ps_den = 1;
      report("\nERROR: INVALID `abcm2ps:' RESET TO %d\n", 1);
    }
    if (s.abcm2ps_den != 0) {
      s.outputmode = OutputMode::microtonal, s.microtonal = 1;
      if (s.denominator > 256 || s.denominator < 0) s.denominator = 256;
    }
  } else if (key("reduction:") && c.integer(v)) {
    s.abcm2ps_reduction = v;
  } else if (key("psacc:") && c.integer(v)) {
    s.abcm2ps_psacc = v;
  } else if (key("dumbacc:") && c.integer(v)) {
    s.accid_dmacros = v;
  } else if (key("defacc:") && c.word(a) && c.word(b)) {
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

// procsag:, procmac:, unknownrefs:, skip:, delim:.
bool process_keywords(Settings& s, const std::string& line) {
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
  } else if (key("skip:") && c.word(a)) {
    s.skipstring = a;
  } else if (key("delim:") && c.word(a)) {
    if (a == "none") {
      s.leftd = "";
      s.rightd = "";
    } else {
      s.leftd = a;
      s.rightd = c.word(b) ? b : "";
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool tuning_keywords(Settings& s, const std::string& line) {
  return source_keywords(s, line) || reference_keywords(s, line);
}

bool output_keywords(Settings& s, const std::string& line) {
  return tuning_file_keywords(s, line) || accidental_keywords(s, line) || process_keywords(s, line);
}

}  // namespace tnv
