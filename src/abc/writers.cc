#include "abc/writers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>

#include "abc/abctext.h"
#include "common/chars.h"

namespace tnv {

namespace {

bool is_rest(char c) { return c == 'x' || c == 'z'; }

bool is_lower_letter(char c) { return c >= 'a' && c <= 'g'; }

// A text of at most two characters (an accidental or its name), written without a loop.
struct ShortText {
  char text[2];
  size_t size;
};

// The ABC accidentals and the names of whole accidentals in Sagittal macro references, by code.
constexpr ShortText k_accidental_texts[] = {{{'_', '_'}, 2}, {{'_', 0}, 1},   {{'=', 0}, 1},
                                            {{'^', 0}, 1},   {{'^', '^'}, 2}, {{'=', 0}, 1}};
constexpr ShortText k_sagittal_names[] = {{{'b', 'b'}, 2}, {{'b', 0}, 1}, {{'e', 0}, 1},
                                          {{'#', 0}, 1},   {{'x', 0}, 1}, {{':', 'e'}, 2}};

// The ABC accidental of a code; a code outside the table has none.
ShortText accidental_text(int accid) {
  return accid >= 0 && accid <= k_noaccid ? k_accidental_texts[accid] : ShortText{{0, 0}, 0};
}

// A note length as a fraction of the unit: a numerator (1 when none is written), then for each "/"
// the denominator after it, or 2 when none is ("/" is 1/2, "//" 1/4, "3/" 3/2). Both saturate at
// k_big, so that their products fit.
struct Length {
  long long num = 1;
  long long den = 1;
};
Length read_length(std::string_view text) {
  Length length;
  size_t i = 0;
  int value = 0;
  if (read_int(text, i, value)) length.num = value;
  while (i < text.size() && text[i] == '/') {
    i++;
    if (!read_int(text, i, value)) value = 2;
    length.den = std::min<long long>(length.den * value, k_big);
  }
  return length;
}

bool fraction_is(const abcpitch& p, int num, int den) { return p.num == num && p.den == den; }

// The accidental's name in a Sagittal macro reference: by code for a whole accidental; a flat or
// sharp of a half or one and a half steps has names of its own.
ShortText sagittal_name(const abcpitch& p) {
  if (p.accid < k_dflat || p.accid > k_noaccid) return ShortText{{0, 0}, 0};
  if (!fraction_is(p, 1, 1)) {
    if (p.accid == k_flat && fraction_is(p, 1, 2)) return ShortText{{'v', 0}, 1};
    if (p.accid == k_flat && fraction_is(p, 3, 2)) return ShortText{{'v', 'b'}, 2};
    if (p.accid == k_sharp && fraction_is(p, 1, 2)) return ShortText{{'^', 0}, 1};
    if (p.accid == k_sharp && fraction_is(p, 3, 2)) return ShortText{{'^', '#'}, 2};
  }
  return k_sagittal_names[p.accid];
}

// The letter, accidental and numbers of a written note, put straight into the room at the end of
// the output and then counted there.
class NoteText {
 public:
  // Room for the longest: an accidental with a fraction of two ints, or a reference with a number.
  static constexpr size_t k_room = 64;

  // extra: room for that many characters more (the octave marks of a note).
  explicit NoteText(TextOut& out, size_t extra = 0) : m_out(out), m_text(out.room(k_room + extra)) {}
  void put(char c) { m_text[m_size++] = c; }
  void put(size_t count, char c) {
    for (size_t k = 0; k < count; k++) put(c);
  }
  // Both characters are written; the size says how many count.
  void put(ShortText text) {
    m_text[m_size] = text.text[0];
    m_text[m_size + 1] = text.text[1];
    m_size += text.size;
  }
  // The character counts only when the condition holds.
  void put_if(char c, bool condition) {
    m_text[m_size] = c;
    m_size += condition ? 1 : 0;
  }
  void put(std::string_view text) {
    for (const char c : text) put(c);
  }
  // n in decimal, as "%lld" writes it.
  void put_number(long long n) {
    if (n >= 0 && n <= 9) {
      put(static_cast<char>('0' + n));
      return;
    }
    char digits[24];
    size_t at = sizeof digits;
    unsigned long long magnitude =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
      digits[--at] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (n < 0) digits[--at] = '-';
    put(std::string_view(digits + at, sizeof digits - at));
  }
  // Counts what was put; the output may be written to again.
  void done() { m_out.commit(m_size); }

 private:
  TextOut& m_out;
  char* m_text;
  size_t m_size = 0;
};

constexpr void put_short(ShortText text, NoteCode& code) {
  for (size_t k = 0; k < text.size; k++) code.text[code.size++] = text.text[k];
}

// What abc2abc writes for each whole accidental, letter and octave of the table: the
// accidental, then the letter in the case of its octave with the rest of the octave in marks.
constexpr std::array<NoteCode, k_note_codes> make_abc_codes() {
  std::array<NoteCode, k_note_codes> codes{};
  for (int accid = k_dflat; accid <= k_noaccid; accid++)
    for (int letter = 0; letter < 7; letter++)
      for (int o = 0; o < k_code_octaves; o++) {
        NoteCode& code = codes[static_cast<size_t>((accid * 7 + letter) * k_code_octaves + o)];
        put_short(k_accidental_texts[accid], code);
        const int octave = o + k_code_low_octave;
        code.text[code.size++] = static_cast<char>((octave > 0 ? 'a' : 'A') + letter);
        for (int k = octave > 0 ? 1 : 0; k < (octave > 0 ? octave : -octave); k++)
          code.text[code.size++] = octave > 0 ? '\'' : ',';
      }
  return codes;
}

// What abc2sag writes for each whole accidental, letter and octave, named as written (first
// half of the table) or hidden (second half): "[", the name, the capital letter, the octave number
// and "]".
constexpr std::array<NoteCode, 2 * k_note_codes> make_sag_codes() {
  std::array<NoteCode, 2 * k_note_codes> codes{};
  for (int hidden = 0; hidden < 2; hidden++)
    for (int accid = k_dflat; accid <= k_noaccid; accid++)
      for (int letter = 0; letter < 7; letter++)
        for (int o = 0; o < k_code_octaves; o++) {
          NoteCode& code =
              codes[static_cast<size_t>(((hidden * 6 + accid) * 7 + letter) * k_code_octaves + o)];
          code.text[code.size++] = '[';
          if (hidden != 0 && accid != k_noaccid) code.text[code.size++] = ':';
          put_short(k_sagittal_names[accid], code);
          code.text[code.size++] = static_cast<char>('A' + letter);
          code.text[code.size++] = static_cast<char>('0' + o + k_code_low_octave + 5);
          code.text[code.size++] = ']';
        }
  return codes;
}

// The notes outside the tables, written piece by piece.
void put_abc_text(const abcpitch& p, bool lower, TextOut& out) {
  // Canonical octave marks: the first "'" of a capital letter and the first "," of a small one
  // go into the letter's case (C' is c, c, is C).
  const long long octave = p.octave;
  const bool in_case = (!lower && octave > 0) || (lower && octave < 0);
  const auto marks = static_cast<size_t>((octave < 0 ? -octave : octave) - (in_case ? 1 : 0));
  NoteText note(out, marks);
  note.put(accidental_text(p.accid));
  if (!fraction_is(p, 1, 1)) {
    note.put_number(p.num);
    note.put('/');
    note.put_number(p.den);
  }
  if (!in_case)
    note.put(p.nominal);
  else
    note.put(lower ? to_upper(p.nominal) : to_lower(p.nominal));
  note.put(marks, octave > 0 ? '\'' : ',');
  note.done();
}

void put_sag_text(const abcpitch& p, bool lower, TextOut& out) {
  NoteText ref(out);
  ref.put('[');
  ref.put_if(':', p.hidden && p.accid != k_noaccid);
  ref.put(sagittal_name(p));
  ref.put(lower ? to_upper(p.nominal) : p.nominal);
  ref.put_number(static_cast<long long>(p.octave) + 5 + (lower ? 1 : 0));
  ref.put(']');
  ref.done();
}

}  // namespace

const std::array<NoteCode, k_note_codes> k_abc_codes = make_abc_codes();
const std::array<NoteCode, 2 * k_note_codes> k_sag_codes = make_sag_codes();

namespace {

// A note outside the tables, or one with a suffix, as abc2abc (or abc2sag, sagittal) writes it;
// false for a record that holds no note or rest.
bool append_note_text(const abcpitch& p, bool sagittal, TextOut& out) {
  if (is_rest(p.nominal)) {
    out += p.nominal;
    return true;
  }
  if (!is_note_letter(p.nominal)) return false;
  const int index = code_index(p);
  const auto at = static_cast<size_t>(index);
  if (index >= 0)
    put_code(sagittal ? k_sag_codes[(p.hidden ? k_note_codes : 0) + at] : k_abc_codes[at], out);
  else if (sagittal)
    put_sag_text(p, is_lower_letter(p.nominal), out);
  else
    put_abc_text(p, is_lower_letter(p.nominal), out);
  if (!p.suffix.empty()) out += p.suffix;
  return true;
}

}  // namespace

bool append_abc_text(const abcpitch& p, TextOut& out) { return append_note_text(p, false, out); }

bool append_sag_text(const abcpitch& p, TextOut& out) { return append_note_text(p, true, out); }

void append_length_product(std::string_view length, std::string_view factor, TextOut& out) {
  const Length a = read_length(length);
  const Length b = read_length(factor);
  long long num = a.num * b.num;
  long long den = a.den * b.den;
  if (const long long divisor = std::gcd(num, den); divisor > 1) {
    num /= divisor;
    den /= divisor;
  }
  if (num != 1 || den == 0) out.append(std::to_string(num));
  if (den != 1) {
    out.push_back('/');
    out.append(std::to_string(den));
  }
}

}  // namespace tnv
