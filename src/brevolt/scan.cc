#include "brevolt/scan.h"

#include <algorithm>

#include "brevolt/writers.h"

namespace tnv::bv {

namespace {

// The overlay template's stand-in for a chord: "[", BEL, "]".
constexpr std::string_view k_placeholder = "[\a]";

// Saturation of numbers read from the text, so that no count overflows.
constexpr int k_big = 1000000;

// Voices whose keys are remembered; later ones play in the tune's key.
constexpr size_t k_max_voices = 64;
constexpr size_t k_no_voice = static_cast<size_t>(-1);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

bool is_note_letter(char c) { return (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G'); }

bool is_note_or_rest(char c) { return is_note_letter(c) || c == 'x' || c == 'z'; }

bool is_length_char(char c) { return is_digit(c) || c == '/'; }

bool is_blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// A field line: a capital letter or one of w, d, s, r, then a colon, at the start of the text.
bool is_field_line(std::string_view t) {
  return t.size() > 1 && t[1] == ':' &&
         (is_upper(t[0]) || t[0] == 'w' || t[0] == 'd' || t[0] == 's' || t[0] == 'r');
}

// "|", "&", ":" not followed by a digit, or "[" before a digit or "|" (a repeat ending, a bar).
bool starts_bar(std::string_view t, size_t i) {
  const char c = t[i];
  const bool digit_next = i + 1 < t.size() && is_digit(t[i + 1]);
  if (c == '[') return digit_next || (i + 1 < t.size() && t[i + 1] == '|');
  return c == '|' || c == '&' || (c == ':' && !digit_next);
}

// Reads a whole number at i (saturating); false when no digit stands there.
bool read_int(std::string_view t, size_t& i, int& value) {
  if (i >= t.size() || !is_digit(t[i])) return false;
  value = 0;
  for (; i < t.size() && is_digit(t[i]); i++)
    if (value < k_big) value = value * 10 + (t[i] - '0');
  return true;
}

// Moves past a run of length characters.
size_t skip_length(std::string_view t, size_t i) {
  while (i < t.size() && is_length_char(t[i])) i++;
  return i;
}

// Copies t[from, to) to out.
void copy(std::string_view t, size_t from, size_t to, std::string& out) {
  out.append(t.substr(from, to - from));
}

// The value of a field such as "K:G" or "[K:G]": what follows the colon, without blanks.
std::string_view field_value(std::string_view field) {
  field.remove_prefix(std::min<size_t>(2, field.size()));
  while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
  return field;
}

// The note's letter in lower case and its octave counted from C..B (0) and c..b (1).
char letter_of(const abcpitch& p) {
  return p.nominal < 'a' ? static_cast<char>(p.nominal - 'A' + 'a') : p.nominal;
}
int octave_of(const abcpitch& p) { return p.octave + (p.nominal >= 'a' ? 1 : 0); }

}  // namespace

size_t skip_annotation(std::string_view t, size_t i) {
  if (i >= t.size() || t[i] != '"') return i;
  const size_t close = t.find('"', i + 1);
  return close == std::string_view::npos ? t.size() : close + 1;
}

size_t skip_decoration(std::string_view t, size_t i) {
  if (i >= t.size()) return i;
  const char c = t[i];
  if (c == '+') {
    const size_t close = t.find('+', i + 1);
    return close == std::string_view::npos ? t.size() : close + 1;
  }
  if (c != '!') return i;
  // A "!" is a decoration only with a partner before white space, a bar character or "[".
  for (size_t j = i + 1; j < t.size(); j++) {
    const char d = t[j];
    if (d == '!') return j + 1;
    if (is_blank(d) || d == '|' || d == '[' || d == ':' || d == ']') return i;
  }
  return i;
}

ChordKind classify_chord(std::string_view t, size_t i, int chords) {
  // "[" and a quoted text open a variant ending, not a chord.
  if (i + 1 < t.size() && t[i + 1] == '"') return ChordKind::none;
  int notes = 0;
  bool plain = true;
  std::string_view length;
  size_t j = i + 1;
  while (j < t.size() && t[j] != ']') {
    if (starts_bar(t, j) || t[j] == '[') return ChordKind::none;
    size_t next = skip_annotation(t, j);
    if (next == j) next = skip_decoration(t, j);
    if (next != j) {
      plain = false;
      j = next;
      continue;
    }
    const char c = t[j];
    if (c == '=' || c == '^' || c == '_') {
      while (j < t.size() && (t[j] == c || is_length_char(t[j]))) j++;
      if (j >= t.size() || !is_note_letter(t[j])) plain = false;
      continue;
    }
    j++;
    if (!is_note_or_rest(c)) {
      plain = false;
      continue;
    }
    // A note or rest: its octave marks and length; every note must have the same length.
    if (!is_note_letter(c)) plain = false;
    while (j < t.size() && (t[j] == '\'' || t[j] == ',')) j++;
    const size_t start = j;
    j = skip_length(t, j);
    if (notes == 0) length = t.substr(start, j - start);
    if (t.substr(start, j - start) != length) plain = false;
    if (notes < k_big) notes++;
  }
  if (j >= t.size() || notes == 0) return ChordKind::none;
  if (!plain || notes > k_max_stored + 1 || chords >= k_max_chords) return ChordKind::whole;
  return ChordKind::split;
}

void Scanner::start_body(std::string_view key) {
  reset();
  parse_key(key, m_tune_key);
  m_key = m_tune_key;
}

void Scanner::reset() {
  clear_chords();
  m_template.clear();
  m_overlay.clear();
  m_notetext.clear();
  clearabcpitch(m_note);
  m_tune_key = KeySig();
  m_key = KeySig();
  m_bar.clear();
  m_voices.clear();
  m_voice = k_no_voice;
}

void Scanner::clear_chords() {
  for (int c = 0; c < m_nchords; c++) {
    Chord& chord = m_chords[static_cast<size_t>(c)];
    chord.count = 0;
    chord.suffix.clear();
    for (abcpitch& p : chord.notes)
      if (p.nominal != ' ') clearabcpitch(p);
  }
  m_nchords = 0;
  m_seen = 0;
  m_kind = ChordKind::none;
  m_tie_whole = false;
  m_grace = false;
}

void Scanner::flush(std::string& out) {
  write_overlays(out);
  clear_chords();
  m_template.clear();
}

// A key change applies to the current voice, or to every voice before the first V: field.
void Scanner::set_key(std::string_view value) {
  if (m_voice == k_no_voice) {
    parse_key(value, m_tune_key);
    m_key = m_tune_key;
  } else {
    parse_key(value, m_key);
    m_voices[m_voice].second = m_key;
  }
  m_bar.clear();
}

// Each voice keeps its own key; a voice met for the first time is in the tune's key.
void Scanner::switch_voice(std::string_view value) {
  size_t end = 0;
  while (end < value.size() && !is_blank(value[end]) && value[end] != ']') end++;
  const std::string_view id = value.substr(0, end);
  m_voice = k_no_voice;
  m_key = m_tune_key;
  for (size_t v = 0; v < m_voices.size(); v++) {
    if (m_voices[v].first == id) {
      m_voice = v;
      m_key = m_voices[v].second;
    }
  }
  if (m_voice == k_no_voice && m_voices.size() < k_max_voices) {
    m_voices.emplace_back(std::string(id), m_tune_key);
    m_voice = m_voices.size() - 1;
  }
  // Another voice starts its own bar; overlays of the last one have been written before this.
  clear_chords();
  m_template.clear();
  m_overlay.clear();
  m_bar.clear();
}

void Scanner::field_line(std::string_view t) {
  if (t[0] == 'K') set_key(field_value(t));
  if (t[0] == 'V') switch_voice(field_value(t));
}

void Scanner::scan(std::string_view t, std::string& out) {
  size_t i = 0;
  const size_t n = t.size();
  // Each step that moves the position starts the steps again at the new character.
  while (i < n) {
    // Chord end: the latest chord's note count is known at its "]".
    if (m_kind == ChordKind::split && t[i] == ']') {
      m_chords[static_cast<size_t>(m_nchords - 1)].count = m_seen;
      m_seen = 0;
    }
    if (i == 0 && is_field_line(t)) {
      field_line(t);
      out.append(t);
      return;
    }
    if (bar_line(t, i, out) || bracket(t, i, out) || annotation(t, i, out) || decoration(t, i, out)) continue;
    clearabcpitch(m_note);
    const size_t start = i;
    // An accidental that no note follows is dropped.
    if (accidental(t, i) && (i >= n || !is_note_or_rest(t[i]))) {
      clearabcpitch(m_note);
      continue;
    }
    if (note(t, i, start, out)) continue;
    ordinary(t[i], out);
    i++;
  }
}

// The end of a bar: in split_chords mode its overlays are written before the bar line.
void Scanner::end_bar(std::string& out) {
  if (m_s.split_chords) {
    write_overlays(out);
    clear_chords();
  }
  m_template.clear();
  m_overlay.clear();
  m_bar.clear();
}

// A bar line, a voice overlay "&", a repeat ending "[1" or the bar "[|" is copied as it stands.
bool Scanner::bar_line(std::string_view t, size_t& i, std::string& out) {
  if (!starts_bar(t, i)) return false;
  end_bar(out);
  const size_t start = i;
  if (t[i] == '&' || t[i] == '[') i++;
  if (t[start] != '&') {
    while (i < t.size() && (t[i] == ':' || t[i] == ']' || t[i] == '|' || is_digit(t[i]))) i++;
  }
  copy(t, start, i, out);
  return true;
}

// "[" opens an inline field (copied whole, a key or voice taking effect), a chord, or nothing.
bool Scanner::bracket(std::string_view t, size_t& i, std::string& out) {
  if (i >= t.size() || t[i] != '[') return false;
  if (i + 2 < t.size() && t[i + 2] == ':') {
    const size_t close = t.find(']', i);
    const size_t end = close == std::string_view::npos ? t.size() : close + 1;
    const std::string_view field = t.substr(i + 1, (close == std::string_view::npos ? end : close) - i - 1);
    if (field[0] == 'V' && m_s.split_chords && m_nchords > 0) flush(out);
    if (field[0] == 'K') set_key(field_value(field));
    if (field[0] == 'V') switch_voice(field_value(field));
    copy(t, i, end, out);
    i = end;
    return true;
  }
  if (!m_s.split_chords) return false;
  m_kind = classify_chord(t, i, m_nchords);
  if (m_kind == ChordKind::split && m_tie_whole) m_kind = ChordKind::whole;
  m_tie_whole = false;
  m_seen = 0;
  if (m_kind == ChordKind::split) m_nchords++;
  if (m_kind != ChordKind::none) return false;
  // A "[" that opens no chord is text, kept out of the overlays.
  out += '[';
  i++;
  return true;
}

bool Scanner::annotation(std::string_view t, size_t& i, std::string& out) {
  const size_t end = skip_annotation(t, i);
  if (end == i) return false;
  copy(t, i, end, out);
  i = end;
  return true;
}

bool Scanner::decoration(std::string_view t, size_t& i, std::string& out) {
  const size_t end = skip_decoration(t, i);
  if (end == i) return false;
  // A fermata lengthens what it stands on when played: the overlays hold it too, so that they
  // keep time with the line.
  const std::string_view name = t.substr(i + 1, end - i - 2);
  if (m_s.split_chords && end - i >= 2 && (name == "fermata" || name == "invertedfermata"))
    copy(t, i, end, m_template);
  copy(t, i, end, out);
  i = end;
  return true;
}

// Reads an accidental into the current note: "=", "^", "^^", "_", "__", with an optional fraction.
bool Scanner::accidental(std::string_view t, size_t& i) {
  if (i >= t.size()) return false;
  const char c = t[i];
  if (c != '=' && c != '^' && c != '_') return false;
  const bool twice = c != '=' && i + 1 < t.size() && t[i + 1] == c;
  m_note.accid = c == '=' ? k_natural : c == '^' ? (twice ? k_dsharp : k_sharp) : (twice ? k_dflat : k_flat);
  i += twice ? 2 : 1;
  m_note.num = 1;
  m_note.den = 1;
  if (i < t.size() && t[i] == '/') {
    i++;
    if (!read_int(t, i, m_note.den)) m_note.den = 2;
  } else if (read_int(t, i, m_note.num)) {
    m_note.den = 2;
    if (i < t.size() && t[i] == '/') {
      i++;
      if (!read_int(t, i, m_note.den)) m_note.den = 2;
    }
  }
  i = skip_length(t, i);
  return true;
}

// The accidental a note sounds with: as written (remembered for the rest of the bar), or carried
// from earlier in the bar on the same letter and octave, or from the key signature.
void Scanner::apply_key(char letter, int octave) {
  Accidental a{m_note.accid, m_note.num, m_note.den};
  if (m_note.accid != k_noaccid) {
    m_bar.set(letter, octave, a);
    return;
  }
  if (!m_bar.get(letter, octave, a)) a = m_key.letters[static_cast<size_t>(letter - 'a')];
  m_note.accid = a.accid;
  m_note.num = a.num;
  m_note.den = a.den;
  m_note.hidden = true;
}

// A note or rest: parsed, written, and in split_chords mode recorded for the overlays.
bool Scanner::note(std::string_view t, size_t& i, size_t start, std::string& out) {
  if (i >= t.size() || !is_note_or_rest(t[i])) return false;
  m_note.nominal = t[i++];
  m_note.octave = 0;
  for (; i < t.size() && t[i] == '\''; i++)
    if (m_note.octave < k_big) m_note.octave++;
  for (; i < t.size() && t[i] == ','; i++)
    if (m_note.octave > -k_big) m_note.octave--;
  if (is_note_letter(m_note.nominal)) apply_key(letter_of(m_note), octave_of(m_note));
  const std::string_view original = t.substr(start, i - start);
  if (m_s.split_chords && m_kind == ChordKind::split) {
    const size_t end = skip_length(t, i);
    m_note.suffix.assign(t.substr(i, end - i));
    i = end;
    chord_note(out);
  } else {
    if (m_kind == ChordKind::none) m_tie_whole = false;
    if (m_s.split_chords) rest_mark(t, i);
    write_note(original, out);
  }
  clearabcpitch(m_note);
  return true;
}

// Writes the current note; in to_sagittal mode a note whose accidental has no name there stays
// as it was written.
void Scanner::write_note(std::string_view original, std::string& out) {
  if (m_s.to_sagittal && !has_sagittal_name(m_note))
    out.append(original);
  else
    out += abc2str(m_s, m_note);
}

// The invisible rest that a note outside a split chord leaves in the overlays; a chord kept whole
// leaves one for its first note, with that note's length.
void Scanner::rest_mark(std::string_view t, size_t i) {
  if (m_grace) return;
  if (m_kind == ChordKind::none) {
    m_template += 'x';
  } else if (m_seen++ == 0) {
    m_template += 'x';
    copy(t, i, skip_length(t, i), m_template);
  }
}

// A note of a split chord: the first stays in the line, the others are stored for the overlays.
void Scanner::chord_note(std::string& out) {
  Chord& chord = m_chords[static_cast<size_t>(m_nchords - 1)];
  if (m_seen == 0) {
    chord.suffix = m_note.suffix;
    m_template += '\a';
    out += abc2str(m_s, m_note);
  } else if (m_seen - 1 < k_max_stored) {
    cpyabcpitch(chord.notes[static_cast<size_t>(m_seen - 1)], m_note);
  } else {
    out += abc2str(m_s, m_note);
    return;
  }
  m_seen++;
}

void Scanner::ordinary(char c, std::string& out) {
  if (!m_s.split_chords) {
    out += c;
    return;
  }
  // The brackets of a split chord stand in the overlay template only.
  if (m_kind == ChordKind::split && (c == '[' || c == ']')) {
    if (c == ']') m_kind = ChordKind::none;
    m_template += c;
    return;
  }
  if (m_kind == ChordKind::whole) {
    if (c == '-') m_tie_whole = true;
    if (c == ']') m_kind = ChordKind::none;
    out += c;
    return;
  }
  out += c;
  if (c == '{') m_grace = true;
  if (!m_grace && c != ']') m_template += c;
  if (c == '}') m_grace = false;
}

// The note count of a chord; a chord still open counts the notes seen so far.
int Scanner::chord_count(int index) const {
  if (index == m_nchords - 1 && m_kind == ChordKind::split) return m_seen;
  return m_chords[static_cast<size_t>(index)].count;
}

// One overlay section per layer of chord notes: the template with each chord's placeholder, in
// order, replaced by its note of that layer, or by an invisible rest where the chord has none.
void Scanner::write_overlays(std::string& out) {
  int most = 0;
  for (int c = 0; c < m_nchords; c++) most = std::max(most, chord_count(c));
  for (int k = 0; k + 1 < most; k++) {
    m_overlay.clear();
    size_t from = 0;
    for (int c = 0; c < m_nchords; c++) {
      Chord& chord = m_chords[static_cast<size_t>(c)];
      m_notetext.clear();
      if (k + 1 < chord_count(c)) {
        abcpitch& p = chord.notes[static_cast<size_t>(k)];
        m_notetext = abc2abc(p);
        clearabcpitch(p);
      }
      if (m_notetext.empty()) m_notetext = "x" + chord.suffix;
      if (c == 0) out += '&';
      // The placeholders stand in the template in the order of their chords.
      const size_t at = m_template.find(k_placeholder, from);
      if (at == std::string::npos) continue;
      m_overlay.append(m_template, from, at - from);
      m_overlay += m_notetext;
      from = at + k_placeholder.size();
    }
    m_overlay.append(m_template, from);
    out += m_overlay;
  }
}

}  // namespace tnv::bv
