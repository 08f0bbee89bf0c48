#include "brevolt/scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "abc/abctext.h"
#include "abc/writers.h"

namespace tnv::bv {

namespace {

// The overlay template's stand-in for a chord: "[", BEL, "]".
constexpr std::string_view k_placeholder = "[\a]";

constexpr size_t k_no_voice = static_cast<size_t>(-1);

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

// Copies t[from, to) to out.
inline void copy(std::string_view t, size_t from, size_t to, TextOut& out) {
  const size_t n = to - from;
  // The short pieces between notes go character by character into the room at the end of the
  // output, which costs less than a call.
  if (n > 8) {
    out.append(t.substr(from, n));
    return;
  }
  // Where the text has eight characters from here, all eight go at once (a single move) and only
  // the n of the piece are counted.
  char* room = out.room(8);
  if (t.size() - from >= 8)
    std::memcpy(room, t.data() + from, 8);
  else
    for (size_t k = 0; k < n; k++) room[k] = t[from + k];
  out.commit(n);
}

// A note of a chord, resolved, and its length, written as ABC.
inline void write_chord_note(std::string_view t, const ChordNote& note, TextOut& out) {
  const int code = code_index(note.nominal, note.octave, note.accid, note.num, note.den);
  if (code >= 0)
    put_code(k_abc_codes[static_cast<size_t>(code)], out);
  else
    append_abc_text(pitch_of(note), out);
  copy(t, note.letter_end, note.end, out);
}

// The note's letter in lower case and its octave counted from C..B (0) and c..b (1).
// The small letters differ from the capitals in one bit, which these take without a branch.
char letter_of(const abcpitch& p) { return static_cast<char>(p.nominal | 0x20); }
int octave_of(const abcpitch& p) { return p.octave + ((p.nominal & 0x20) >> 5); }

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

void Scanner::start_body(std::string_view key, const TuneSurvey* survey) {
  reset();
  m_survey = survey;
  parse_key(key, m_tune_key);
  m_key = m_tune_key;
}

void Scanner::reset() {
  clear_chords();
  m_next_bar = 0;
  m_template.clear();
  clearabcpitch(m_note);
  m_tune_key = KeySig();
  m_key = KeySig();
  m_bar.clear();
  m_voices.clear();
  m_unnamed = VoiceState();
  m_voice = k_no_voice;
  m_survey = nullptr;
}

void Scanner::clear_chords() {
  for (int c = 0; c < m_nchords; c++) {
    Chord& chord = m_chords[static_cast<size_t>(c)];
    chord.count = 0;
    chord.suffix = std::string_view();
  }
  m_nchords = 0;
  m_seen = 0;
  m_kind = ChordKind::none;
  m_grace = false;
}

inline VoiceState& Scanner::voice() { return m_voice == k_no_voice ? m_unnamed : m_voices[m_voice]; }

// The survey's overlay budget of the current voice, asked once per voice (by name) and kept.
int Scanner::budget() {
  VoiceState& v = voice();
  if (v.budget < 0) v.budget = m_survey->overlay_budget(voice_name());
  return v.budget;
}

std::string_view Scanner::voice_name() const {
  return m_voice == k_no_voice ? std::string_view() : std::string_view(m_voices[m_voice].name);
}

// A key change applies to the current voice, or to every voice before the first V: field.
void Scanner::set_key(std::string_view value) {
  if (m_voice == k_no_voice) {
    parse_key(value, m_tune_key);
    m_key = m_tune_key;
  } else {
    parse_key(value, m_key);
    m_voices[m_voice].key = m_key;
  }
  m_bar.clear();
}

// Each voice keeps its own key; a voice met for the first time is in the tune's key.
void Scanner::switch_voice(std::string_view value) {
  const std::string_view id = tnv::voice_name(value);
  m_voice = k_no_voice;
  m_key = m_tune_key;
  for (size_t v = 0; v < m_voices.size(); v++) {
    if (m_voices[v].name == id) {
      m_voice = v;
      m_key = m_voices[v].key;
    }
  }
  if (m_voice == k_no_voice && m_voices.size() < TuneSurvey::k_max_voices) {
    m_voices.push_back(VoiceState{std::string(id), m_tune_key});
    m_voice = m_voices.size() - 1;
  }
  // Another voice goes on with its own bar.
  clear_chords();
  m_template.clear();
  m_bar.clear();
}

void Scanner::field_line(std::string_view t) {
  if (t[0] == 'K') set_key(field_value(t));
  if (t[0] == 'V') switch_voice(field_value(t));
}

void Scanner::scan(std::string_view t, size_t line, TextOut& out) {
  if (is_field_line(t)) {
    field_line(t);
    out.append(t);
    return;
  }
  m_line = line;
  begin_segment(t, 0);
  size_t i = 0;
  const size_t n = t.size();
  // Each step takes a token, or a character that starts none (ordinary, it passes on its own),
  // then the plain text after it, which holds most of the blanks and lengths of a line.
  while (i < n) {
    switch (t[i]) {
      case '|':
      case '&':
        i = bar_line(t, i, out);
        break;
      case ':':
        // Before a digit, ":" is no bar line.
        i = token_or_ordinary(t, i, bar_line(t, i, out), out);
        break;
      case '[': {
        size_t next = bar_line(t, i, out);
        if (next == i) next = bracket(t, i, out);
        i = token_or_ordinary(t, i, next, out);
        break;
      }
      case ']':
        // Chord end: the latest chord's note count is known at its "]".
        if (m_kind == ChordKind::split) {
          m_chords[static_cast<size_t>(m_nchords - 1)].count = m_seen;
          m_seen = 0;
        }
        i = token_or_ordinary(t, i, i, out);
        break;
      case '"':
        i = annotation(t, i, out);
        break;
      case '!':
      case '+':
        // Without its partner, the character is ordinary.
        i = token_or_ordinary(t, i, decoration(t, i, out), out);
        break;
      case '=':
      case '^':
      case '_':
        i = accidental_note(t, i, out);
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
      case 'a':
      case 'b':
      case 'c':
      case 'd':
      case 'e':
      case 'f':
      case 'g':
      case 'x':
      case 'z':
        i = note(t, i, i, out);
        break;
      default:
        break;
    }
    if (i < n && is_plain(t[i])) i = plain_text(t, i, out);
  }
  // A bar the line leaves open has overlays only where the tune's music ends: the line ends it.
  if (m_split) end_segment(out);
}

// In split_chords mode, at the start of a line, after a bar line and after a voice change: whether
// the chords of the bar (or "&" section) from here on may be split. Their overlays stand where
// the bar ends, so it must start and end on this line, in this voice.
void Scanner::begin_segment(std::string_view t, size_t i) {
  if (!m_split) return;
  m_may_split =
      m_survey != nullptr && !m_survey->keep_whole() && !voice().bar_open && segment_may_split(t, i);
}

// True when the chords of the bar that goes on at i may be split: it ends on this line, at a bar
// line or "&" before the voice changes, or at the end of the line when the tune's music ends
// there. A bar that changes the note length or the metre stays whole, and so does one with a rest
// of whole bars (X, Z) or a "[" that opens no chord (the consumers read such text each in its own
// way).
bool Scanner::segment_may_split(std::string_view t, size_t i) {
  // The survey has read the bars of the body: the answer is most often there.
  const std::vector<TuneSurvey::BarAt>& bars = m_survey->bars();
  while (m_next_bar < bars.size() &&
         (bars[m_next_bar].line < m_line || (bars[m_next_bar].line == m_line && bars[m_next_bar].at < i)))
    m_next_bar++;
  if (m_next_bar < bars.size() && bars[m_next_bar].line == m_line && bars[m_next_bar].at == i) {
    const TuneSurvey::BarText text = bars[m_next_bar].text;
    if (text == TuneSurvey::BarText::split_at_music_end) return m_survey->ends_music(m_line);
    return text == TuneSurvey::BarText::split;
  }
  while (i < t.size()) {
    while (i < t.size() && !has_class(t[i], k_span_start | k_bar_rest)) i++;
    if (i == t.size()) break;
    if (starts_bar(t, i)) return true;
    size_t end = skip_inline_field(t, i);
    if (end != i) {
      if (t[i + 1] == 'V' || t[i + 1] == 'L' || t[i + 1] == 'M') return false;
      i = end;
      continue;
    }
    if (t[i] == 'X' || t[i] == 'Z') return false;
    if (t[i] == '[') {
      const ChordShape shape = read_chord(t, i);
      if (!shape.chord) return false;
      i = shape.end;
      continue;
    }
    end = skip_decoration(t, skip_annotation(t, i));
    i = end != i ? end : i + 1;
  }
  return m_survey->ends_music(m_line);
}

// The end of a bar or "&" section: in split_chords mode its overlays are written here.
void Scanner::end_segment(TextOut& out) {
  if (m_split) {
    write_overlays(out);
    clear_chords();
  }
  m_template.clear();
}

// A bar line, a voice overlay "&", a repeat ending "[1" or the bar "[|" is copied as it stands.
size_t Scanner::bar_line(std::string_view t, size_t i, TextOut& out) {
  if (!starts_bar(t, i)) return i;
  end_segment(out);
  m_bar.clear();
  const size_t end = bar_token_end(t, i);
  copy(t, i, end, out);
  if (m_split) {
    voice().bar_open = false;
    begin_segment(t, end);
  }
  return end;
}

// "[" opens an inline field (copied whole, a key or voice taking effect), a chord, or nothing.
size_t Scanner::bracket(std::string_view t, size_t i, TextOut& out) {
  if (i >= t.size() || t[i] != '[') return i;
  const size_t end = skip_inline_field(t, i);
  if (end != i) {
    const size_t close = t[end - 1] == ']' ? end - 1 : end;
    const std::string_view field = t.substr(i + 1, close - i - 1);
    if (field[0] == 'K') set_key(field_value(field));
    if (field[0] == 'V') {
      if (m_split) end_segment(out);
      switch_voice(field_value(field));
      begin_segment(t, end);
    }
    copy(t, i, end, out);
    return end;
  }
  if (!m_split) return i;
  ChordShape shape;
  int simple = 0;
  // The notes of a simple chord sound with the accidentals of the bar and the key, or with one
  // written on their letter earlier in the chord (in any octave, in this mode): the bar takes those
  // once the chord is read to its end, as it would have taken them note by note. A chord found not
  // to be simple is taken note by note.
  std::array<Accidental, 7> written;
  unsigned letters = 0;
  const auto resolve = [&](ChordNote& note) {
    const auto letter = static_cast<size_t>((note.nominal | 0x20) - 'a');
    Accidental a{note.accid, note.num, note.den};
    if (a.accid != k_noaccid) {
      written[letter] = a;
      letters |= 1u << letter;
      return;
    }
    if (((letters >> letter) & 1u) != 0)
      a = written[letter];
    else if (!m_bar.get(static_cast<char>('a' + letter), 0, a))
      a = m_key.letters[letter];
    note.accid = a.accid;
    note.num = a.num;
    note.den = a.den;
  };
  if (read_simple_chord(t, i, m_chord_notes, simple, shape, resolve)) {
    for (; letters != 0; letters &= letters - 1) {
      const int letter = std::countr_zero(letters);
      m_bar.set(static_cast<char>('a' + letter), 0, written[static_cast<size_t>(letter)]);
    }
  } else {
    shape = read_chord(t, i);
  }
  if (!shape.chord) {
    // A "[" that opens no chord is text, kept out of the overlays.
    m_kind = ChordKind::none;
    out += '[';
    return i + 1;
  }
  m_kind = may_split(t, shape) ? ChordKind::split : ChordKind::whole;
  m_seen = 0;
  if (m_kind == ChordKind::split) m_nchords++;
  if (!m_grace) music_starts();
  if (simple > 0) return simple_chord(t, simple, out);
  return i;
}

// A simple chord from its "[" to its "]", its notes read and resolved already (in split_chords
// mode, where notes are written as ABC). Split, its first note stays in the line and the others are
// stored for the overlays, which hold its brackets; whole, it stays in the line and leaves an
// invisible rest with its first note's length in the overlays. Where it ends.
size_t Scanner::simple_chord(std::string_view t, int count, TextOut& out) {
  const std::span<const ChordNote> notes = std::span(m_chord_notes).first(static_cast<size_t>(count));
  const ChordNote& first = notes.front();
  if (m_kind == ChordKind::split) {
    Chord& chord = m_chords[static_cast<size_t>(m_nchords - 1)];
    chord.placeholder = m_template.size();
    m_template.append(k_placeholder.substr(0, 2));
    chord.suffix = t.substr(first.letter_end, first.end - first.letter_end);
    write_chord_note(t, first, out);
    for (size_t k = 1; k < notes.size(); k++) {
      const ChordNote& note = notes[k];
      const int code = code_index(note.nominal, note.octave, note.accid, note.num, note.den);
      chord.codes[k - 1] = code;
      chord.lengths[k - 1] = t.substr(note.letter_end, note.end - note.letter_end);
      if (code < 0) chord.notes[k - 1] = pitch_of(note);
    }
    chord.count = count;
    m_template += ']';
  } else {
    out += '[';
    if (!m_grace) {
      m_template += 'x';
      copy(t, first.letter_end, first.end, m_template);
    }
    for (const ChordNote& note : notes) write_chord_note(t, note, out);
    out += ']';
  }
  m_kind = ChordKind::none;
  m_seen = 0;
  return notes.back().end + 1;
}

// Whether a chord of plain notes is split into overlays. It stays whole inside grace notes, after
// grace notes (which delay the line's note but not the overlays'), when a tie leads into it or out
// of it (each tied note must find its partner in the same voice), when its voice has no room for
// more overlays on its staff, or when its bar may not be split at all.
bool Scanner::may_split(std::string_view t, const ChordShape& shape) {
  const VoiceState& v = voice();
  return shape.plain && m_may_split && !m_grace && !v.grace_open && !v.tie_open && !tie_after(t, shape.end) &&
         shape.notes <= k_max_stored + 1 && m_nchords < k_max_chords && shape.notes - 1 <= budget();
}

size_t Scanner::annotation(std::string_view t, size_t i, TextOut& out) {
  const size_t end = skip_annotation(t, i);
  copy(t, i, end, out);
  return end;
}

size_t Scanner::decoration(std::string_view t, size_t i, TextOut& out) {
  const size_t end = skip_decoration(t, i);
  if (end == i) return i;
  // A fermata lengthens what it stands on when played: the overlays hold it too, so that they
  // keep time with the line.
  const std::string_view name = t.substr(i + 1, end - i - 2);
  if (m_split && !m_grace && end - i >= 2 && (name == "fermata" || name == "invertedfermata"))
    copy(t, i, end, m_template);
  copy(t, i, end, out);
  return end;
}

// Reads an accidental into the current note: "=", "^", "^^", "_", "__", with an optional fraction.
inline size_t Scanner::accidental(std::string_view t, size_t i) {
  return read_accidental(t, i, m_note.accid, m_note.num, m_note.den);
}

// The accidental a note sounds with: as written (remembered for the rest of the bar), or carried
// from earlier in the bar on the same letter, or from the key signature. abc2midi carries an
// accidental to the letter in every octave (ABC's default); split_chords writes what it plays.
// to_sagittal carries it within its octave, as the score is read.
inline void Scanner::apply_key(char letter, int octave) {
  const int carried = m_split ? 0 : octave;
  if (m_note.accid != k_noaccid) {
    m_bar.set(letter, carried, m_note.accid, m_note.num, m_note.den);
    return;
  }
  Accidental a;
  if (!m_bar.get(letter, carried, a)) a = m_key.letters[static_cast<size_t>(letter - 'a')];
  m_note.accid = a.accid;
  m_note.num = a.num;
  m_note.den = a.den;
  m_note.hidden = true;
}

// A note, rest or chord of the voice begins (outside grace notes): it takes the tie and the grace
// notes that waited for it, and its bar goes on.
inline void Scanner::music_starts() {
  VoiceState& v = voice();
  v.tie_open = false;
  v.grace_open = false;
  v.bar_open = true;
}

// An accidental and the note it stands on; an accidental that no note follows is dropped.
size_t Scanner::accidental_note(std::string_view t, size_t i, TextOut& out) {
  const size_t letter = accidental(t, i);
  if (letter < t.size() && is_note_or_rest(t[letter])) return note(t, letter, i, out);
  clearabcpitch(m_note);
  return letter;
}

// Plain text starts no token and passes as it stands; in split_chords mode the overlays follow it.
inline size_t Scanner::plain_text(std::string_view t, size_t i, TextOut& out) {
  // One pass finds the end of the text and whether it is all timing (blanks, lengths and the like).
  size_t end = i;
  bool timing = true;
  for (; end < t.size(); end++) {
    const uint8_t classes = char_classes(t[end]);
    if ((classes & (k_note_or_rest | k_token_start)) != 0) break;
    timing &= (classes & k_timing) != 0;
  }
  copy(t, i, end, out);
  if (m_split) follow_plain(t, i, end, timing);
  return end;
}

// In split_chords mode, what the plain text t[from, to) means to the overlays.
void Scanner::follow_plain(std::string_view t, size_t from, size_t to, bool timing) {
  // Most often the text is all timing, which goes to the overlay template at once, as follow_text
  // would take each of its characters.
  if (timing) {
    if (!m_grace && m_kind != ChordKind::whole) copy(t, from, to, m_template);
    return;
  }
  for (size_t k = from; k < to; k++) follow_text(t, k);
}

// A note or rest: parsed, written, and in split_chords mode recorded for the overlays.
size_t Scanner::note(std::string_view t, size_t i, size_t start, TextOut& out) {
  if (i >= t.size() || !is_note_or_rest(t[i])) return i;
  m_note.nominal = t[i];
  i = read_octave(t, i + 1, m_note.octave);
  if (is_note_letter(m_note.nominal)) apply_key(letter_of(m_note), octave_of(m_note));
  const std::string_view original = t.substr(start, i - start);
  if (m_split && m_kind == ChordKind::split) {
    const size_t end = skip_length(t, i);
    chord_note(t.substr(i, end - i), out);
    i = end;
  } else {
    if (m_split) {
      if (m_kind == ChordKind::none && !m_grace) music_starts();
      rest_mark(t, i);
    }
    write_note(original, out);
  }
  clearabcpitch(m_note);
  return i;
}

// Writes a note as the mode asks: a Sagittal reference, or plain ABC.
inline void Scanner::write_str(const abcpitch& p, TextOut& out) {
  if (m_sagittal)
    append_sag(p, out);
  else
    append_abc(p, out);
}

// Writes the current note; in to_sagittal mode a note whose accidental has no name there stays
// as it was written.
inline void Scanner::write_note(std::string_view original, TextOut& out) {
  if (m_sagittal && !has_sagittal_name(m_note))
    out.append(original);
  else
    write_str(m_note, out);
}

// The invisible rest that a note outside a split chord leaves in the overlays; a chord kept whole
// leaves one for its first note, with that note's length.
inline void Scanner::rest_mark(std::string_view t, size_t i) {
  if (m_grace) return;
  if (m_kind == ChordKind::none) {
    m_template += 'x';
  } else if (m_seen == 0) {
    m_seen = 1;
    m_template += 'x';
    copy(t, i, skip_length(t, i), m_template);
  }
}

// A note of a split chord, with its length: the first stays in the line, the others are stored
// for the overlays.
void Scanner::chord_note(std::string_view length, TextOut& out) {
  Chord& chord = m_chords[static_cast<size_t>(m_nchords - 1)];
  if (m_seen == 0) {
    chord.suffix = length;
    // The chord's "[" stands last in the template.
    chord.placeholder = m_template.size() - 1;
    m_template += '\a';
    write_str(m_note, out);
    out.append(length);
  } else if (m_seen - 1 < k_max_stored) {
    store_note(chord, static_cast<size_t>(m_seen - 1), m_note, length);
  } else {
    write_str(m_note, out);
    out.append(length);
    return;
  }
  m_seen++;
}

// Stores note k of the chord after its first: a note of the tables as its place there, any other
// whole.
inline void Scanner::store_note(Chord& chord, size_t k, const abcpitch& p, std::string_view length) {
  const int code = code_index(p);
  chord.codes[k] = code;
  chord.lengths[k] = length;
  if (code < 0) chord.notes[k] = p;
}

// Where the token at i ends: next, or past the character at i when it took no token there.
inline size_t Scanner::token_or_ordinary(std::string_view t, size_t i, size_t next, TextOut& out) {
  if (next != i) return next;
  ordinary(t, i, out);
  return i + 1;
}

void Scanner::ordinary(std::string_view t, size_t i, TextOut& out) {
  const char c = t[i];
  // The brackets of a split chord stand in the overlay template only.
  if (m_split && m_kind == ChordKind::split && (c == '[' || c == ']')) {
    if (c == ']') m_kind = ChordKind::none;
    m_template += c;
    return;
  }
  out += c;
  if (m_split) follow_text(t, i);
}

// In split_chords mode, what a character of text written to the line means to the overlays: a
// tie, grace notes, or timing that the overlay template repeats.
void Scanner::follow_text(std::string_view t, size_t i) {
  const char c = t[i];
  // Blanks, lengths and the like: the overlays repeat them, except in grace notes or a whole chord.
  if (has_class(c, k_timing)) {
    if (!m_grace && m_kind != ChordKind::whole) m_template += c;
    return;
  }
  if (c == '-' && !m_grace) voice().tie_open = true;
  if (m_kind == ChordKind::whole) {
    if (c == ']') m_kind = ChordKind::none;
    return;
  }
  if (c == '{') m_grace = true;
  if (!m_grace && keeps_time(t, i)) m_template += c;
  if (c == '}') {
    m_grace = false;
    voice().grace_open = true;
  }
}

// The note count of a chord; a chord still open counts the notes seen so far.
int Scanner::chord_count(int index) const {
  if (index == m_nchords - 1 && m_kind == ChordKind::split) return m_seen;
  return m_chords[static_cast<size_t>(index)].count;
}

// One overlay section per layer of chord notes: the template with each chord's placeholder, in
// order, replaced by its note of that layer, or by an invisible rest where the chord has none.
void Scanner::write_overlays(TextOut& out) {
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
        const int code = chord.codes[static_cast<size_t>(k)];
        if (code >= 0)
          put_code(k_abc_codes[static_cast<size_t>(code)], out);
        else
          append_abc_text(chord.notes[static_cast<size_t>(k)], out);
        out.append(chord.lengths[static_cast<size_t>(k)]);
      } else {
        out.push_back('x');
        out.append(chord.suffix);
      }
      from = chord.placeholder + k_placeholder.size();
    }
    out.append(text.substr(from));
  }
}

}  // namespace tnv::bv
