// Sagittal macro references ([/|\C5]) in abp text: code forms for PostScript, tempered notes placed
// from the Sagittal base pitch (and snapped to the scale on request) for MIDI.
#include "sagittal/sagmacro.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/abctoken.h"
#include "common/chars.h"
#include "common/fatal.h"
#include "sagittal/sagabc.h"
#include "sagittal/sagdata.h"
#include "sagittal/sagpitch.h"
#include "sagittal/sagsnap.h"
#include "sagittal/sagtext.h"
#include "tuning/interval.h"
#include "tuning/pitch.h"

namespace tnv {

namespace {

// Further than this many periods from degree 0 no note is snapped to the scale.
constexpr double k_max_periods = 1e6;
// Up to this many periods from degree 0 a note's period is counted off one period at a time.
constexpr double k_counted_periods = 64;

// A note gets at most this many octave marks, however far its octave number lies.
constexpr size_t k_max_octave_marks = 16383;

// Adds the octave of the pitch as marks and brings the note into canonical ABC.
void add_octave(std::string& note, int octave) {
  const size_t room = k_max_octave_marks - std::min(note.size(), k_max_octave_marks);
  const size_t count = static_cast<size_t>(octave < 0 ? -static_cast<long>(octave) : octave);
  note.append(std::min(count, room), octave < 0 ? ',' : '\'');
  fixabc(note);
}

// The code form that the Sagittal font draws.
std::string postscript_note(const Settings& s, const SagPitch& p) {
  int code = p.accid.code;
  const std::string_view name = p.accid.name.view();
  // A conventional sign written alone is drawn as its pure Sagittal equal.
  if (s.avoidmixedsag) {
    if (code == 33 && name == "bb") code = 40;
    if (code == 35 && name == "b") code = 92;
    if (code == 253 && name == "#") code = 196;
    if (code == 255 && name == "x") code = 248;
  }
  // A pitch without an accidental is the natural: its sign is written, so that no key signature or
  // accidental before it in the bar gives the reader another pitch. A hidden accidental shows none,
  // unless the accidental pass decides which signs the reader needs.
  const bool hidden = !p.accid.visible && s.showacc == AccidStyle::every;
  std::string note = hidden ? std::string(1, p.nominal)
                     : code == k_sag_noaccid
                         ? format("=%c", p.nominal)
                         : format("%c/%d%c", code >= k_sag_natural ? '^' : '_', code, p.nominal);
  add_octave(note, p.octave);
  return note;
}

// The tempered symbol on its equal-tempered letter, for abc2midi.
std::string midi_symbol(const Settings& s, const Temper& temper, const SagPitch& p) {
  int code = p.accid.code;
  // Signs with no size of their own take that of a Sagittal symbol of about their size.
  switch (code) {
    case 33:
      code = 40;
      break;
    case 34:
      code = 68;
      break;
    case 35:
      code = 92;
      break;
    case 36:
      code = 120;
      break;
    case 37:
      code = 134;
      break;
    case 251:
      code = 154;
      break;
    case 252:
      code = 168;
      break;
    case 253:
      code = 196;
      break;
    case 254:
      code = 220;
      break;
    case 255:
      code = 248;
      break;
    case 38:
    case 39:
    case 249:
    case 250:
      report("WARNING: (Non-)Sagittal accidental (code %d) indefined for MIDI: %s\n", code, p.text.c_str());
      code = k_sag_noaccid;
      break;
    default:
      break;
  }
  std::string note = sagcode2abc(code, p.nominal, s.denominator, 1, temper);
  if (note.empty()) return note;
  add_octave(note, p.octave);
  return note;
}

// The degree of the scale nearest the note a, written as the output mode spells degrees.
void snap_to_scale(const Settings& s, RunState& r, std::string& a, const std::string& reference,
                   const std::string& symbol, const DegreeName& replacement_name) {
  const double fa = abc2freq(a);
  const double f0 = pitch2freq(s, 0);
  if (s.inspect)
    report("sub=\"%s\" subst=\"%s\" temp=\"%s\" fabc=%.lfHz f0=%.lfHz\n", reference.c_str(), symbol.c_str(),
           a.c_str(), fa, f0);
  // The period of fa, counted from degree 0.
  double c = interv2cents(fa / f0);
  const double period = s.sclmodulo;
  if (!std::isfinite(c) || !(period > 0) || !std::isfinite(period) || std::fabs(c / period) > k_max_periods)
    return;
  // A few periods are counted off one at a time; further away the quotient counts them at once.
  int p = 0;
  if (std::fabs(c) > k_counted_periods * period) {
    p = static_cast<int>(std::floor(c / period));
    c -= p * period;
  }
  for (; c >= period; p++) c -= period;
  for (; c < 0; p--) c += period;

  const Snap best = nearest_degree(s, r.sagittal.sag_scale_index, fa, p);
  const double diff = interv2cents(best.freq / fa);
  if (std::fabs(diff) > std::fabs(r.sagittal.maxerr)) r.sagittal.maxerr = diff;
  if (s.inspect) {
    report("\nApproximating fabc:  %5.2lf Hz to nearest:  %5.2lf Hz\nDifference:    %7.2lf cents\n", fa,
           best.freq, diff);
    report("Highest diff.: %7.2lf cents\n", r.sagittal.maxerr);
  }
  switch (s.outputmode) {
    case OutputMode::replacement:
      replacement_name(a, best.degree);
      if (s.inspect) report("LITERAL\n");
      break;
    case OutputMode::microtonal:
      if (s.inspect) report("MICROTONAL\n");
      a = freq2abc(s, r.fractions, best.freq);
      break;
    case OutputMode::diatonic:
    case OutputMode::chromatic:
      if (s.inspect) report(s.outputmode == OutputMode::diatonic ? "DIATONIC\n" : "CHROMATIC\n");
      a = abc(best.degree + s.centro, static_cast<int>(s.outputmode));
      break;
    default:
      if (s.inspect) report("UNKNOWN\n");
      break;
  }
}

// The sounding note of a Sagittal symbol: its tempered distance from the base nominal, which
// sounds at sagittal_basefreq, snapped to the nearest degree of the scale where it is asked for or
// where a tuning table plays the degrees: it then becomes the key of its degree, as a named degree
// does, not a bent note that the table would retune a second time. Empty when no frequency can be
// made of it.
std::string midi_note(const Settings& s, RunState& r, const std::string& symbol,
                      const DegreeName& replacement_name) {
  const std::string reference =
      sagcode2abc(k_sag_noaccid, s.sagittal_base[0], s.denominator, 1, r.sagittal.temper);
  const double k = s.abcm2ps_den == 0 ? s.a_freq / 440.0 : 440.0 / s.a_freq;
  const double t = abc2freq(symbol) * k * s.sagittal_basefreq / abc2freq(reference);
  if (!std::isfinite(t) || !(t > 0)) return {};
  std::string a = freq2abc(s, r.fractions, t);
  if (s.scl >= 0 && (s.sagittal2scale || degrees_are_table_keys(s)))
    snap_to_scale(s, r, a, reference, symbol, replacement_name);
  return a;
}

// The note for the macro content, or empty when it is no Sagittal pitch.
std::string convert(const Settings& s, RunState& r, std::string_view content, Target target,
                    const DegreeName& replacement_name) {
  const std::optional<SagPitch> p = setsagpitch(s, content, k_sag_nominals, k_sag_allnames);
  if (!p) return {};
  if (target == Target::postscript) return postscript_note(s, *p);
  const std::string symbol = midi_symbol(s, r.sagittal.temper, *p);
  if (symbol.empty()) return symbol;
  return midi_note(s, r, symbol, replacement_name);
}

}  // namespace

bool degrees_are_table_keys(const Settings& s) {
  return (s.timidity || s.snt) &&
         (s.outputmode == OutputMode::chromatic || s.outputmode == OutputMode::diatonic);
}

void SagittalNotes::remember(std::string_view content, std::string_view note) {
  // Contents and notes are short, but a block past the reach of an offset starts afresh too.
  if (m_used >= k_max_notes || m_text.size() + content.size() + note.size() >= k_free) clear();
  if (content.size() + note.size() >= k_free) return;
  m_slots.reserve(m_used + 1, 64, [](const Slot& slot) { return slot.hash; });
  const uint32_t hash = name_hash(content);
  Slot& slot = m_slots[slot_of(content, hash)];
  if (!slot.free()) return;
  slot.hash = hash;
  slot.offset = static_cast<uint32_t>(m_text.size());
  slot.content_size = static_cast<uint32_t>(content.size());
  slot.note_size = static_cast<uint32_t>(note.size());
  m_text.append(content).append(note);
  m_used++;
}

bool sagittal_note(const Settings& s, RunState& r, std::string_view content, Target target,
                   const DegreeName& replacement_name, SagittalNotes* notes, std::string& out) {
  // Converting a content again gives the same note and changes nothing more (the worst snap and the
  // stored numerators stay as they are), so known contents are looked up.
  return sagittal_note(s, r, content, name_hash(content), target, replacement_name, notes, out);
}

bool make_sagittal_note(const Settings& s, RunState& r, std::string_view content, Target target,
                        const DegreeName& replacement_name, SagittalNotes* notes, std::string& out) {
  // Traces show every content, made again.
  if (s.inspect) notes = nullptr;
  const std::string note = convert(s, r, content, target, replacement_name);
  if (notes) notes->remember(content, note);
  if (note.empty()) return false;
  if (s.inspect) {
    const std::string shown(content);
    report("%15s   =>   %15s    ( %5.2lf Hz )\n", shown.c_str(), note.c_str(), abc2freq(note));
  }
  out.append(note);
  return true;
}

int sagittalprocmac(const Settings& s, RunState& r, std::string& line, Target target,
                    const DegreeName& replacement_name, const LeftAsWritten* left_as_written,
                    SagittalNotes* notes) {
  const std::string_view left = s.leftd.view(), right = s.rightd.view();
  // The new line, which takes the place of line at the end.
  std::string out;
  size_t pos = 0;
  size_t close = std::string::npos;  // the first right delimiter after the last left one
  while (pos < line.size()) {
    const std::string_view rest = std::string_view(line).substr(pos);
    if (left.empty() || right.empty() || rest.size() <= left.size() + right.size()) break;
    const size_t open = find_text(line, left, pos);
    if (open == std::string::npos) break;
    if (close == std::string::npos || close < open + left.size())
      close = find_text(line, right, open + left.size());
    if (close == std::string::npos) break;
    out.append(std::string_view(line).substr(pos, open - pos));
    const std::string_view content =
        std::string_view(line).substr(open + left.size(), close - open - left.size());
    if (!sagittal_note(s, r, content, target, replacement_name, notes, out)) {
      if (left_as_written && !content.empty()) (*left_as_written)(line, open, content);
      out.append(left);
      pos = open + left.size();
      continue;
    }
    pos = close + right.size();
  }
  // Nothing read: line stays as it is.
  if (pos == 0) return 1;
  if (pos < line.size()) out.append(std::string_view(line).substr(pos));
  line.swap(out);
  return 1;
}

}  // namespace tnv
