#include "brevolt/scan.h"

#include "brevolt/writers.h"

namespace tnv::bv {

namespace {

// The overlay template's stand-in for a chord: "[", BEL, "]".
constexpr std::string_view k_placeholder = "[\a]";

// Saturation of numbers read from the text, so that no count overflows.
constexpr int k_big = 1000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

bool is_note_or_rest(char c) {
  return (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G') || c == 'x' || c == 'z';
}

bool is_length_char(char c) { return is_digit(c) || c == '/'; }

// A field line: a capital letter or one of w, d, s, r, then a colon, at the start of the text.
bool is_field_line(std::string_view t) {
  return t.size() > 1 && t[1] == ':' &&
         (is_upper(t[0]) || t[0] == 'w' || t[0] == 'd' || t[0] == 's' || t[0] == 'r');
}

// "|", "&", or ":" not followed by a digit.
bool starts_bar(std::string_view t, size_t i) {
  const char c = t[i];
  return c == '|' || c == '&' || (c == ':' && !(i + 1 < t.size() && is_digit(t[i + 1])));
}

// Reads a whole number at i (saturating); false when no digit stands there.
bool read_int(std::string_view t, size_t& i, int& value) {
  if (i >= t.size() || !is_digit(t[i])) return false;
  value = 0;
  for (; i < t.size() && is_digit(t[i]); i++)
    if (value < k_big) value = value * 10 + (t[i] - '0');
  return true;
}

// Copies t[from, to) to out.
void copy(std::string_view t, size_t from, size_t to, std::string& out) {
  out.append(t.substr(from, to - from));
}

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
    if (d == ' ' || (d >= 9 && d <= 13) || d == '|' || d == '[' || d == ':' || d == ']') return i;
  }
  return i;
}

int count_chord_notes(std::string_view t, size_t i) {
  int count = 0;
  for (size_t j = i + 1; j < t.size() && t[j] != ']';) {
    if (starts_bar(t, j) || t[j] == '[') break;
    size_t next = skip_annotation(t, j);
    if (next == j) next = skip_decoration(t, j);
    if (next != j) {
      j = next;
      continue;
    }
    if (is_note_or_rest(t[j]) && count < k_big) count++;
    j++;
  }
  return count;
}

void Scanner::reset() {
  clear_chords();
  m_template.clear();
  m_overlay.clear();
  m_notetext.clear();
  clearabcpitch(m_note);
}

void Scanner::clear_chords() {
  for (int c = 0; c < m_nchords; c++) {
    m_chords[static_cast<size_t>(c)].count = 0;
    m_chords[static_cast<size_t>(c)].suffix.clear();
    for (abcpitch& p : m_chords[static_cast<size_t>(c)].notes)
      if (p.nominal != ' ') clearabcpitch(p);
  }
  m_nchords = 0;
  m_seen = 0;
  m_kind = ChordKind::none;
}

void Scanner::scan(std::string_view t, std::string& out) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    // Chord end: the latest chord's note count is known at its "]".
    if (m_kind == ChordKind::split && t[i] == ']') {
      m_chords[static_cast<size_t>(m_nchords - 1)].count = m_seen;
      m_seen = 0;
    }
    if (i == 0 && is_field_line(t)) {
      out.append(t);
      return;
    }
    if (bar_line(t, i, out) && i >= n) return;
    if (bracket(t, i, out) && i >= n) return;
    if (annotation(t, i, out) && i >= n) return;
    if (decoration(t, i, out) && i >= n) return;
    clearabcpitch(m_note);
    if (accidental(t, i) && i >= n) return;
    if (note(t, i, out)) continue;
    ordinary(t[i], out);
    i++;
  }
}

// A bar line ends the bar: in split_chords mode its overlays are written before it.
bool Scanner::bar_line(std::string_view t, size_t& i, std::string& out) {
  if (!starts_bar(t, i)) return false;
  bool moved = false;
  if (m_s.split_chords) {
    write_overlays(out);
    clear_chords();
    const size_t start = i;
    while (i < t.size() && (t[i] == ':' || t[i] == ']' || t[i] == '|' || is_digit(t[i]))) i++;
    copy(t, start, i, out);
    moved = i != start;
  }
  m_template.clear();
  m_overlay.clear();
  return moved;
}

// "[" opens an inline field (copied whole) or a chord.
bool Scanner::bracket(std::string_view t, size_t& i, std::string& out) {
  if (i >= t.size() || t[i] != '[') return false;
  if (i + 2 < t.size() && t[i + 2] == ':') {
    const size_t close = t.find(']', i);
    const size_t end = close == std::string_view::npos ? t.size() : close + 1;
    copy(t, i, end, out);
    i = end;
    return true;
  }
  if (m_s.split_chords) open_chord(t, i);
  return false;
}

// A chord is split into overlays unless the bar has no room left for it or it has more notes
// than can be stored; then it stays whole in the line.
void Scanner::open_chord(std::string_view t, size_t i) {
  if (m_nchords >= k_max_chords || count_chord_notes(t, i) > k_max_stored + 1) {
    m_kind = ChordKind::whole;
    m_seen = 0;
    return;
  }
  m_kind = ChordKind::split;
  m_nchords++;
  m_seen = 0;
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
  while (i < t.size() && is_length_char(t[i])) i++;
  return true;
}

// A note or rest: parsed, written, and in split_chords mode recorded for the overlays.
bool Scanner::note(std::string_view t, size_t& i, std::string& out) {
  if (i >= t.size() || !is_note_or_rest(t[i])) return false;
  m_note.nominal = t[i++];
  m_note.octave = 0;
  for (; i < t.size() && t[i] == '\''; i++)
    if (m_note.octave < k_big) m_note.octave++;
  for (; i < t.size() && t[i] == ','; i++)
    if (m_note.octave > -k_big) m_note.octave--;
  if (m_s.split_chords && m_kind == ChordKind::split) {
    const size_t start = i;
    while (i < t.size() && is_length_char(t[i])) i++;
    m_note.suffix.assign(t.substr(start, i - start));
  }
  if (!m_s.split_chords) {
    out += abc2str(m_s, m_note);
  } else if (m_kind == ChordKind::split) {
    chord_note(t, i, out);
  } else {
    // Outside a chord the note leaves an invisible rest in the overlays; a chord kept whole
    // leaves one for its first note, with that note's length.
    if (m_kind == ChordKind::none) {
      m_template += 'x';
    } else if (m_seen++ == 0) {
      m_template += 'x';
      size_t end = i;
      while (end < t.size() && is_length_char(t[end])) end++;
      copy(t, i, end, m_template);
    }
    out += abc2str(m_s, m_note);
  }
  clearabcpitch(m_note);
  return true;
}

// A note of a split chord: the first stays in the line, the others are stored for the overlays.
void Scanner::chord_note(std::string_view, size_t, std::string& out) {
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
  if (m_kind == ChordKind::split && (c == '[' || c == ']')) {
    if (c == ']') m_kind = ChordKind::none;
    m_template += c;
    return;
  }
  if (m_kind == ChordKind::whole) {
    if (c == ']') m_kind = ChordKind::none;
    out += c;
    return;
  }
  out += c;
  m_template += c;
}

// The note count of a chord; a chord still open counts the notes seen so far.
int Scanner::chord_count(int index) const {
  if (index == m_nchords - 1 && m_kind == ChordKind::split) return m_seen;
  return m_chords[static_cast<size_t>(index)].count;
}

// One overlay section per layer of chord notes: the template with each chord's placeholder
// replaced by its note of that layer, or by an invisible rest where the chord has none.
void Scanner::write_overlays(std::string& out) {
  int most = 0;
  for (int c = 0; c < m_nchords; c++) most = std::max(most, chord_count(c));
  for (int k = 0; k + 1 < most; k++) {
    m_overlay = m_template;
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
      replacestr(m_overlay, k_placeholder, m_notetext);
    }
    out += m_overlay;
  }
}

}  // namespace tnv::bv
