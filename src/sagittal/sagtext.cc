// Sagittal accidentals in ABC text: the code form (^/168c) for MIDI and the canonical pitch names.
#include "sagittal/sagtext.h"

#include <algorithm>

#include "common/abctoken.h"
#include "common/digits.h"
#include "common/lineio.h"
#include "sagittal/sagabc.h"
#include "sagittal/sagdata.h"
#include "sagittal/sagpitch.h"

namespace tnv {

namespace {

bool is_accidental(char c) { return c == '^' || c == '=' || c == '_'; }

}  // namespace

std::optional<CodeForm> read_codeform(std::string_view line, size_t slash) {
  if (slash == 0 || slash >= line.size() || line[slash] != '/' || !is_accidental(line[slash - 1]))
    return std::nullopt;
  // A decimal number (blanks and a sign before it allowed), then the nominal and what follows it.
  size_t i = slash + 1;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) i++;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const size_t digits_at = i;
  const long number = read_digits(line, i, 100000L);
  if (i == digits_at || i >= line.size()) return std::nullopt;
  CodeForm form;
  form.accidental = slash - 1;
  form.code = static_cast<int>(negative ? -number : number);
  form.nominal = i;
  return form;
}

bool has_accidental_slash(std::string_view text) {
  // Slashes are common in ABC (note lengths), so a search for each would stop often: every pair of
  // characters is looked at instead, a block at a time and without a branch per pair, which the
  // compiler can do many pairs at once.
  constexpr size_t k_block = 256;
  for (size_t start = 1; start < text.size(); start += k_block) {
    const size_t end = std::min(text.size(), start + k_block);
    unsigned char found = 0;
    for (size_t i = start; i < end; i++) {
      const char before = text[i - 1];
      found |= static_cast<unsigned char>((text[i] == '/') &
                                          ((before == '^') | (before == '=') | (before == '_')));
    }
    if (found != 0) return true;
  }
  return false;
}

int sagittalprocabc(const Settings& s, const SagittalState& sagittal, std::string& line) {
  // Most lines hold no accidental before a slash: they stay as they are.
  if (!has_accidental_slash(line)) return 1;
  // The new line, which takes the place of line at the end.
  std::string out;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t slash = line.find('/', pos);
    if (slash == std::string::npos) break;
    const std::optional<CodeForm> form = slash > pos ? read_codeform(line, slash) : std::nullopt;
    if (!form) {
      out.append(std::string_view(line).substr(pos, slash + 1 - pos));
      pos = slash + 1;
      continue;
    }
    out.append(std::string_view(line).substr(pos, form->accidental - pos));
    const char nominal = line[form->nominal];
    std::string note = sagcode2abc(form->code, nominal, s.denominator, 1, sagittal.temper);
    if (note.empty()) {
      // Not a symbol on a note: the accidental and its slash stay as written.
      out.append(std::string_view(line).substr(form->accidental, 2));
      pos = slash + 1;
      continue;
    }
    // One octave mark after the letter goes into the note.
    pos = form->nominal + 1;
    if (pos < line.size() && (line[pos] == ',' || line[pos] == '\'')) note += line[pos++];
    fixabc(note);
    out.append(note);
  }
  // Nothing read: line stays as it is.
  if (pos == 0) return 1;
  if (pos < line.size()) out.append(std::string_view(line).substr(pos));
  line.swap(out);
  return 1;
}

void sagittal_ps_codeforms(std::string& line) {
  for (size_t slash = line.find('/'); slash != std::string::npos; slash = line.find('/', slash + 1)) {
    const std::optional<CodeForm> form = read_codeform(line, slash);
    if (!form || line[form->accidental] != '=') continue;
    const char letter = line[form->nominal];
    const bool on_note = (letter >= 'A' && letter <= 'G') || (letter >= 'a' && letter <= 'g');
    if (!on_note || form->code < k_sag_noaccid || form->code >= k_sagcodes) continue;
    line[form->accidental] = form->code >= k_sag_natural ? '^' : '_';
  }
}

bool has_ps_codeform(std::string_view line) {
  for (size_t slash = line.find('/'); slash != std::string_view::npos; slash = line.find('/', slash + 1)) {
    const std::optional<CodeForm> form = read_codeform(line, slash);
    if (!form || (line[form->accidental] != '^' && line[form->accidental] != '_')) continue;
    const char letter = line[form->nominal];
    const bool on_note = (letter >= 'A' && letter <= 'G') || (letter >= 'a' && letter <= 'g');
    if (on_note && form->code >= k_sag_noaccid && form->code < k_sagcodes) return true;
  }
  return false;
}

int normalizesagittal(const Settings& s, std::string& text) {
  const std::optional<SagPitch> p = setsagpitch(s, text, k_sag_nominals, k_sag_allnames);
  if (!p) return 0;
  // A hiding colon, the nominal, the accidental between its accent marks, then the octave marks.
  std::string canon;
  if (!p->accid.visible) canon += ':';
  canon += p->nominal;
  canon += p->accid.premarks.view();
  canon += p->accid.name.view();
  canon += p->accid.postmarks.view();
  const size_t room = k_sagname_max - std::min(canon.size(), k_sagname_max);
  const long octave = p->octave;
  canon.append(std::min(static_cast<size_t>(octave < 0 ? -octave : octave), room), octave < 0 ? ',' : '`');
  text = std::move(canon);
  return 1;
}

}  // namespace tnv
