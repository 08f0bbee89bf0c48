/*
 * Turns a note held as an abcpitch into text: ABC with its accidental written out, or a bracketed
 * Sagittal reference. Both writers copy a rest as its letter alone, append nothing for a nominal
 * outside A to G in either case, and otherwise add the parts in order behind what out already
 * holds. The functions that return a string run the appending ones on an empty string, so both
 * ways give the same text.
 */
#include "brevolt/writers.h"

namespace tnv::bv {

namespace {

bool is_rest(char c) { return c == 'x' || c == 'z'; }

bool is_lower_letter(char c) { return c >= 'a' && c <= 'g'; }

bool is_upper_letter(char c) { return c >= 'A' && c <= 'G'; }

// The ABC accidental of a code; a code outside the table has none.
const char* accidental_text(int accid) {
  // Indexed by the accidental code, so the order here must follow the numbering of the k_
  // constants.
  static const char* const texts[] = {"__", "_", "=", "^", "^^", "="};
  return accid >= 0 && accid <= k_noaccid ? texts[accid] : "";
}

bool fraction_is(const abcpitch& p, int num, int den) { return p.num == num && p.den == den; }

// The accidental's name in a Sagittal macro reference.
const char* sagittal_name(const abcpitch& p) {
  switch (p.accid) {
    case k_dflat:
      return "bb";
    case k_flat:
      // Only 1/2 and 3/2 have names of their own; any other fraction falls back to the name of the
      // whole step.
      return fraction_is(p, 1, 2) ? "v" : fraction_is(p, 3, 2) ? "vb" : "b";
    case k_natural:
      return "e";
    case k_sharp:
      return fraction_is(p, 1, 2) ? "^" : fraction_is(p, 3, 2) ? "^#" : "#";
    case k_dsharp:
      return "x";
    case k_noaccid:
      return ":e";
    default:
      return "";
  }
}

// Appends n in decimal, as "%lld" writes it.
void append_number(std::string& out, long long n) {
  char buf[24];
  size_t at = sizeof buf;
  // Negated as unsigned, because the magnitude of the lowest long long fits no long long. Its 19
  // digits and sign fit in buf, which is filled from the end.
  unsigned long long magnitude =
      n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    buf[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (n < 0) buf[--at] = '-';
  out.append(buf + at, sizeof buf - at);
}

}  // namespace

void append_abc(const abcpitch& p, std::string& out) {
  if (is_rest(p.nominal)) {
    out += p.nominal;
    return;
  }
  const bool lower = is_lower_letter(p.nominal);
  if (!lower && !is_upper_letter(p.nominal)) return;
  out += accidental_text(p.accid);
  if (!fraction_is(p, 1, 1)) {
    append_number(out, p.num);
    out += '/';
    append_number(out, p.den);
  }
  // Canonical octave marks: the first "'" of a capital letter and the first "," of a small one
  // go into the letter's case (C' is c, c, is C).
  const long long octave = p.octave;
  if (!lower && octave > 0) {
    out += static_cast<char>(p.nominal - 'A' + 'a');
    // The change of case already counts for one octave: C with octave 2 becomes c' and, below, c
    // with octave -2 becomes "C,".
    out.append(static_cast<size_t>(octave - 1), '\'');
  } else if (lower && octave < 0) {
    out += static_cast<char>(p.nominal - 'a' + 'A');
    out.append(static_cast<size_t>(-octave - 1), ',');
  } else {
    out += p.nominal;
    if (octave > 0) out.append(static_cast<size_t>(octave), '\'');
    if (octave < 0) out.append(static_cast<size_t>(-octave), ',');
  }
  out += p.suffix;
}

void append_sag(const abcpitch& p, std::string& out) {
  if (is_rest(p.nominal)) {
    out += p.nominal;
    return;
  }
  const bool lower = is_lower_letter(p.nominal);
  if (!lower && !is_upper_letter(p.nominal)) return;
  out += '[';
  // The name of k_noaccid brings its own colon, so a second one is held back here.
  if (p.hidden && p.accid != k_noaccid) out += ':';
  out += sagittal_name(p);
  out += lower ? static_cast<char>(p.nominal - 'a' + 'A') : p.nominal;
  // C with octave 0 gives C5 and c gives C6; c with octave -1 is C5 again.
  append_number(out, static_cast<long long>(p.octave) + 5 + (lower ? 1 : 0));
  out += ']';
  out += p.suffix;
}

std::string abc2abc(const abcpitch& p) {
  std::string note;
  append_abc(p, note);
  return note;
}

std::string abc2sag(const abcpitch& p) {
  std::string ref;
  append_sag(p, ref);
  return ref;
}

bool has_sagittal_name(const abcpitch& p) {
  if (fraction_is(p, 1, 1)) return p.accid >= k_dflat && p.accid <= k_noaccid;
  return (p.accid == k_flat || p.accid == k_sharp) && (fraction_is(p, 1, 2) || fraction_is(p, 3, 2));
}

}  // namespace tnv::bv
