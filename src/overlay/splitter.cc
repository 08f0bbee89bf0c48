#include "overlay/splitter.h"

#include <algorithm>

namespace tnv {

namespace {

// The overlay template's stand-in for a chord: "[", BEL, "]".
constexpr std::string_view k_placeholder = "[\a]";

// A note of a chord as the writers take it (as ABC, where an accidental shows whether written or
// not).
abcpitch pitch_of(const ChordNote& note) {
  abcpitch p;
  p.nominal = note.nominal;
  p.accid = note.accid;
  p.num = note.num;
  p.den = note.den;
  p.octave = note.octave;
  return p;
}

// The length written with a note of a chord.
std::string_view length_of(std::string_view t, const ChordNote& note) {
  return t.substr(note.letter_end, note.end - note.letter_end);
}

// The accidentals as the splitter writes them, by code: a note without one gets "=".
constexpr std::array<std::string_view, k_noaccid + 1> k_accidentals = {"__", "_", "=", "^", "^^", "="};

// Reads at i the number value as written without a leading zero. False when it is not there.
bool read_number_as(std::string_view t, size_t& i, int value) {
  if (i >= t.size() || t[i] == '0') return false;
  const size_t start = i;
  long long n = 0;
  for (; i < t.size(); i++) {
    // One test for a digit: any other character falls outside 0..9 unsigned.
    const unsigned d = static_cast<unsigned char>(t[i]) - unsigned{'0'};
    if (d > 9) break;
    n = n * 10 + d;
    // Past the value it cannot come back (and cannot overflow).
    if (n > value) return false;
  }
  return i > start && n == value;
}

// Whether text, a note of a chord as written (up to its length), is what the splitter writes
// for it: its accidental (with its fraction, if not 1/1), its letter in the case of its octave
// and the rest of the octave in marks. Then it is copied as it stands, which nearly every note
// written for MIDI is.
bool written_as_abc(std::string_view text, const ChordNote& note) {
  if (note.accid < 0 || note.accid > k_noaccid) return false;
  const std::string_view accid = k_accidentals[static_cast<size_t>(note.accid)];
  if (!text.starts_with(accid)) return false;
  size_t i = accid.size();
  if (note.num != 1 || note.den != 1) {
    if (!read_number_as(text, i, note.num) || i >= text.size() || text[i] != '/') return false;
    i++;
    if (!read_number_as(text, i, note.den)) return false;
  }
  if (i >= text.size() || text[i] != note.nominal) return false;
  i++;
  const bool lower = note.nominal >= 'a';
  if (lower ? note.octave < 0 : note.octave > 0) return false;
  const char mark = lower ? '\'' : ',';
  if (text.size() - i != static_cast<size_t>(lower ? note.octave : -note.octave)) return false;
  for (; i < text.size(); i++)
    if (text[i] != mark) return false;
  return true;
}

// The length `length` times the chord's own, factor; scaled holds what the factor makes of an
// empty length, which most notes of a chord have.
inline void append_scaled(std::string_view length, std::string_view factor, const TextOut& scaled,
                          TextOut& out) {
  if (factor.empty())
    out.append(length);
  else if (length.empty())
    out.append(scaled.view());
  else
    append_length_product(length, factor, out);
}

// What of the text outside chords and grace notes the overlays repeat, with each note an invisible
// rest: what keeps them in time with the line (blanks, lengths, broken rhythm, tuplets, fermatas),
// never a tie, a slur or an ornament, which an invisible rest cannot carry.
bool keeps_time(std::string_view t, size_t i) {
  if (t[i] == '(') return i + 1 < t.size() && is_digit(t[i + 1]);
  return has_class(t[i], k_timing);
}

// A tie follows the chord that ends at i: its length, then "-" (or the dotted tie ".-").
bool tie_after(std::string_view t, size_t i) {
  i = skip_length(t, i);
  if (i < t.size() && t[i] == '.') i++;
  return i < t.size() && t[i] == '-';
}

}  // namespace

void ChordSplitter::reset() {
  clear_chords();
  m_template.clear();
  m_may_split = false;
  m_budget = 0;
  m_voices.assign(1, Voice());
  m_voice = 0;
}

void ChordSplitter::clear_chords() {
  for (int c = 0; c < m_nchords; c++) {
    Chord& chord = m_chords[static_cast<size_t>(c)];
    chord.count = 0;
    chord.suffix = std::string_view();
    chord.factor = std::string_view();
    chord.tie_mark = false;
  }
  m_nchords = 0;
  m_seen = 0;
  m_factor = std::string_view();
  m_factor_at = k_nowhere;
  m_kind = Kind::none;
  m_grace = false;
  m_tie_chord = -1;
}

void ChordSplitter::switch_voice(size_t voice) {
  if (voice >= m_voices.size()) m_voices.resize(voice + 1);
  m_voice = voice;
  clear_chords();
  m_template.clear();
}

void ChordSplitter::end_segment(TextOut& out) {
  write_overlays(out);
  clear_chords();
  m_template.clear();
}

size_t ChordSplitter::chord(std::string_view t, size_t i, const ChordShape& shape,
                            std::span<const ChordNote> notes, TextOut& out, bool written) {
  if (!shape.chord) {
    // A "[" that opens no chord is text, kept out of the overlays.
    m_kind = Kind::none;
    out += '[';
    return i + 1;
  }
  m_factor = t.substr(shape.end, skip_length(t, shape.end) - shape.end);
  m_factor_at = k_nowhere;
  m_kind = may_split(t, shape) ? Kind::split : Kind::whole;
  // A chord taken piece by piece has its first note written before its length is reached: with a
  // length of its own it stays whole.
  if (m_kind == Kind::split && notes.empty() && !m_factor.empty()) m_kind = Kind::whole;
  m_seen = 0;
  if (m_kind == Kind::split) {
    m_nchords++;
    m_chords[static_cast<size_t>(m_nchords - 1)].factor = m_factor;
    m_chords[static_cast<size_t>(m_nchords - 1)].tie_mark = false;
    m_split_total++;
  }
  if (!m_grace) music_starts();
  if (!notes.empty()) return simple_chord(t, i, notes, written, out);
  if (!m_factor.empty()) m_factor_at = shape.end;
  return i;
}

// Whether a chord of plain notes is split into overlays. It stays whole inside grace notes, after
// grace notes (which delay the line's note but not the overlays'), when a tie leads into it or out
// of it (each tied note must find its partner in the same voice) unless ties are carried, when its voice has
// no room for more overlays on its staff, or when its bar may not be split at all.
bool ChordSplitter::may_split(std::string_view t, const ChordShape& shape) const {
  const Voice& v = m_voices[m_voice];
  const bool ties = m_carry_ties || (!v.tie_open && !tie_after(t, shape.end));
  return shape.plain && m_may_split && !m_grace && !v.grace_open && ties && shape.notes <= k_max_stored + 1 &&
         m_nchords < k_max_chords && shape.notes - 1 <= m_budget;
}

// A simple chord from its "[" to its "]", its notes read and resolved already. Split, its first
// note stays in the line and the others are stored for the overlays, which hold its brackets;
// each note takes the chord's own length into its own. Whole, it stays in the line, notes with
// lengths of their own taking its length likewise (abc2midi would read the chord's length in place
// of theirs, abcm2ps multiplies), and leaves an invisible rest with its first note's length in the
// overlays. Where it ends, past its length.
size_t ChordSplitter::simple_chord(std::string_view t, size_t i, std::span<const ChordNote> notes,
                                   bool written, TextOut& out) {
  const ChordNote& first = notes.front();
  const size_t end = skip_blanks(t, notes.back().end) + 1;
  Chord* chord = m_kind == Kind::split ? &m_chords[static_cast<size_t>(m_nchords - 1)] : nullptr;
  TextOut& scaled = chord != nullptr ? chord->scaled : m_scaled;
  if (!m_factor.empty()) {
    scaled.clear();
    scale(m_factor, scaled);
  }
  // Where the first note starts; each further one starts past the blanks after the one before.
  const size_t start = skip_blanks(t, i + 1);
  if (chord != nullptr) {
    chord->placeholder = m_template.size();
    m_template.append(k_placeholder.substr(0, 2));
    chord->suffix = length_of(t, first);
    write_note(t, start, first, written, out);
    append_scaled(chord->suffix, m_factor, scaled, out);
    for (size_t k = 1; k < notes.size(); k++) {
      const ChordNote& note = notes[k];
      chord->lengths[k - 1] = length_of(t, note);
      chord->written[k - 1] = std::string_view();
      // A note of the tables is a copy of eight bytes; any other is copied as written if it can be.
      const int code = written ? -1 : code_index(note.nominal, note.octave, note.accid, note.num, note.den);
      chord->codes[k - 1] = code;
      if (code >= 0) continue;
      const size_t from = skip_blanks(t, notes[k - 1].end);
      const std::string_view text = t.substr(from, note.letter_end - from);
      if (written || written_as_abc(text, note))
        chord->written[k - 1] = text;
      else
        chord->notes[k - 1] = pitch_of(note);
    }
    chord->count = static_cast<int>(notes.size());
    m_template += ']';
    m_tie_chord = m_nchords - 1;
  } else {
    out += '[';
    if (!m_grace) {
      m_template += 'x';
      append_scaled(length_of(t, first), m_factor, scaled, m_template);
    }
    // Where no note has a length of its own, the chord's stays after its "]", as written.
    bool lengths = false;
    for (const ChordNote& note : notes) lengths = lengths || note.end != note.letter_end;
    const std::string_view factor = lengths ? m_factor : std::string_view();
    size_t from = start;
    for (const ChordNote& note : notes) {
      write_note(t, from, note, written, out);
      append_scaled(length_of(t, note), factor, scaled, out);
      if (&note != &notes.back()) from = skip_blanks(t, note.end);
    }
    out += ']';
    if (!lengths) out.append(m_factor);
  }
  m_kind = Kind::none;
  m_seen = 0;
  return end + m_factor.size();
}

// Writes to scaled what factor makes of an empty length, as append_length_product writes it; a
// short factor's is kept for the next time.
void ChordSplitter::scale(std::string_view factor, TextOut& scaled) {
  for (const Scaled& s : m_scaled_by)
    if (s.factor_size == factor.size() && std::string_view(s.factor.data(), s.factor_size) == factor) {
      scaled.append(std::string_view(s.text.data(), s.size));
      return;
    }
  const size_t from = scaled.size();
  append_length_product(std::string_view(), factor, scaled);
  const std::string_view text = scaled.view().substr(from);
  if (factor.empty() || factor.size() > Scaled().factor.size() || text.size() > Scaled().text.size()) return;
  Scaled& s = m_scaled_by[m_scaled_next];
  m_scaled_next = (m_scaled_next + 1) % m_scaled_by.size();
  std::copy(factor.begin(), factor.end(), s.factor.begin());
  s.factor_size = factor.size();
  std::copy(text.begin(), text.end(), s.text.begin());
  s.size = text.size();
}

// A note of a chord outside the tables that starts at start: as written where that is how it is
// written out, else rebuilt.
void ChordSplitter::write_other_note(std::string_view t, size_t start, const ChordNote& note, bool written,
                                     TextOut& out) {
  if (written || written_as_abc(t.substr(start, note.letter_end - start), note))
    copy_text(t, start, note.letter_end, out);
  else
    append_abc_text(pitch_of(note), out);
}

void ChordSplitter::decoration(std::string_view t, size_t i, size_t end) {
  // A fermata lengthens what it stands on when played: the overlays hold it too, so that they
  // keep time with the line.
  const std::string_view name = t.substr(i + 1, end - i - 2);
  if (!m_grace && end - i >= 2 && (name == "fermata" || name == "invertedfermata"))
    copy_text(t, i, end, m_template);
}

// What a character of text written to the line means to the overlays: a tie, grace notes, or
// timing that the overlay template repeats.
void ChordSplitter::follow_text(std::string_view t, size_t i) {
  const char c = t[i];
  // Blanks, lengths and the like: the overlays repeat them, except in grace notes or a whole chord.
  if (has_class(c, k_timing)) {
    if (!m_grace && m_kind != Kind::whole) m_template += c;
    return;
  }
  if (c == '-' && !m_grace) {
    m_voices[m_voice].tie_open = true;
    if (m_tie_chord >= 0 && m_carry_ties) {
      m_template += k_tie_mark;
      m_chords[static_cast<size_t>(m_tie_chord)].tie_mark = true;
    }
  } else if (c != '.') {
    m_tie_chord = -1;
  }
  if (m_kind == Kind::whole) {
    if (c == ']') m_kind = Kind::none;
    return;
  }
  if (c == '{') m_grace = true;
  if (!m_grace && keeps_time(t, i)) m_template += c;
  if (c == '}') {
    m_grace = false;
    m_voices[m_voice].grace_open = true;
  }
}

// The note count of a chord; a chord still open counts the notes seen so far.
int ChordSplitter::chord_count(int index) const {
  if (index == m_nchords - 1 && m_kind == Kind::split) return m_seen;
  return m_chords[static_cast<size_t>(index)].count;
}

// One overlay section per layer of chord notes: the template with each chord's placeholder, in
// order, replaced by its note of that layer, or by an invisible rest where the chord has none.
void ChordSplitter::write_overlays(TextOut& out) {
  int most = 0;
  for (int c = 0; c < m_nchords; c++) most = std::max(most, chord_count(c));
  const std::string_view text = m_template.view();
  for (int k = 0; k + 1 < most; k++) {
    out += '&';
    size_t from = 0;
    for (int c = 0; c < m_nchords; c++) {
      Chord& chord = m_chords[static_cast<size_t>(c)];
      out.append(text.substr(from, chord.placeholder - from));
      if (k + 1 < chord_count(c)) {
        const auto at = static_cast<size_t>(k);
        const int code = chord.codes[at];
        if (!chord.written[at].empty())
          out.append(chord.written[at]);
        else if (code >= 0)
          put_code(k_abc_codes[static_cast<size_t>(code)], out);
        else
          append_abc_text(chord.notes[at], out);
        append_scaled(chord.lengths[at], chord.factor, chord.scaled, out);
      } else {
        out.push_back('x');
        append_scaled(chord.suffix, chord.factor, chord.scaled, out);
      }
      from = chord.placeholder + k_placeholder.size();
      const size_t to = c + 1 < m_nchords ? m_chords[static_cast<size_t>(c + 1)].placeholder : text.size();
      write_template(text.substr(from, to - from), c, k, out);
      from = to;
    }
    out.append(text.substr(from));
  }
}

// The template's text after chord c, up to the next chord, in overlay layer: as it stands, but for
// the marks of carried ties. Each is a tie where the chord has a note in the layer and what comes
// next there is a note too: the next chord's, or, at the end of the section, the next bar's.
void ChordSplitter::write_template(std::string_view text, int c, int layer, TextOut& out) const {
  if (!m_carry_ties || !m_chords[static_cast<size_t>(c)].tie_mark) {
    out.append(text);
    return;
  }
  const bool noted = layer + 1 < chord_count(c) && (c + 1 == m_nchords || layer + 1 < chord_count(c + 1));
  for (size_t from = 0; from < text.size();) {
    size_t mark = text.find(k_tie_mark, from);
    if (mark == std::string_view::npos) mark = text.size();
    out.append(text.substr(from, mark - from));
    // An invisible rest after the mark stands for a note of the line, which the tie would meet.
    if (mark < text.size() && noted && text.find('x', mark) == std::string_view::npos) out += '-';
    from = mark + 1;
  }
}

}  // namespace tnv
