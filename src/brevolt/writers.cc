#include "brevolt/writers.h"

#include "common/abctoken.h"

namespace tnv::bv {

namespace {

bool is_rest(char c) { return c == 'x' || c == 'z'; }

bool is_lower_letter(char c) { return c >= 'a' && c <= 'g'; }

bool is_upper_letter(char c) { return c >= 'A' && c <= 'G'; }

// The ABC accidental of a code; a code outside the table has none.
const char* accidental_text(int accid) {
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

std::string abc2abc(const abcpitch& p) {
  if (is_rest(p.nominal)) return std::string(1, p.nominal);
  if (!is_lower_letter(p.nominal) && !is_upper_letter(p.nominal)) return std::string();
  std::string note = accidental_text(p.accid);
  if (!fraction_is(p, 1, 1)) {
    append_number(note, p.num);
    note += '/';
    append_number(note, p.den);
  }
  note += p.nominal;
  if (p.octave > 0) note.append(static_cast<size_t>(p.octave), '\'');
  if (p.octave < 0) note.append(static_cast<size_t>(-static_cast<long long>(p.octave)), ',');
  fixabc(note);
  note += p.suffix;
  return note;
}

std::string abc2sag(const abcpitch& p) {
  if (is_rest(p.nominal)) return std::string(1, p.nominal);
  const bool lower = is_lower_letter(p.nominal);
  if (!lower && !is_upper_letter(p.nominal)) return std::string();
  std::string ref = "[";
  if (p.hidden && p.accid != k_noaccid) ref += ':';
  ref += sagittal_name(p);
  ref += lower ? static_cast<char>(p.nominal - 'a' + 'A') : p.nominal;
  append_number(ref, static_cast<long long>(p.octave) + 5 + (lower ? 1 : 0));
  ref += ']';
  ref += p.suffix;
  return ref;
}

bool has_sagittal_name(const abcpitch& p) {
  if (fraction_is(p, 1, 1)) return p.accid >= k_dflat && p.accid <= k_noaccid;
  return (p.accid == k_flat || p.accid == k_sharp) && (fraction_is(p, 1, 2) || fraction_is(p, 3, 2));
}

}  // namespace tnv::bv
