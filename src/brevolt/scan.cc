#include "brevolt/scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "abc/abctext.h"
#include "abc/writers.h"

namespace tnv::bv {

namespace {

constexpr size_t k_no_voice = static_cast<size_t>(-1);

// The note's letter in lower case and its octave counted from C..B (0) and c..b (1).
char letter_of(const abcpitch& p) { return small_letter(p.nominal); }
int octave_of(const abcpitch& p) { return p.octave + small_bit(p.nominal); }

}  // namespace

void Scanner::start_body(std::string_view key, const TuneSurvey* survey) {
  reset();
  m_survey = survey;
  parse_key(key, m_tune_key);
  m_key = m_tune_key;
}

void Scanner::reset() {
  m_splitter.reset();
  m_next_bar = 0;
  clearabcpitch(m_note);
  m_tune_key = KeySig();
  m_key = KeySig();
  m_bar.clear();
  m_voices.clear();
  m_unnamed = VoiceState();
  m_voice = k_no_voice;
  m_survey = nullptr;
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
  m_splitter.switch_voice(m_voice == k_no_voice ? 0 : m_voice + 1);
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
  if (m_split) m_splitter.end_segment(out);
}

// In split_chords mode, at the start of a line, after a bar line and after a voice change: whether
// the chords of the bar (or "&" section) from here on may be split. Their overlays stand where
// the bar ends, so it must start and end on this line, in this voice.
void Scanner::begin_segment(std::string_view t, size_t i) {
  if (!m_split) return;
  const bool may_split =
      m_survey != nullptr && !m_survey->keep_whole() && !m_splitter.bar_open() && segment_may_split(t, i);
  m_splitter.begin_segment(may_split, may_split ? budget() : 0);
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
  if (m_split) m_splitter.end_segment(out);
}

// A bar line, a voice overlay "&", a repeat ending "[1" or the bar "[|" is copied as it stands.
size_t Scanner::bar_line(std::string_view t, size_t i, TextOut& out) {
  if (!starts_bar(t, i)) return i;
  if (m_split) m_splitter.bar_line(out);
  m_bar.clear();
  const size_t end = bar_token_end(t, i);
  copy_text(t, i, end, out);
  begin_segment(t, end);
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
      end_segment(out);
      switch_voice(field_value(field));
      begin_segment(t, end);
    }
    copy_text(t, i, end, out);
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
    const auto letter = static_cast<size_t>(small_letter(note.nominal) - 'a');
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
  return m_splitter.chord(t, i, shape, std::span(m_chord_notes).first(static_cast<size_t>(simple)), out);
}

size_t Scanner::annotation(std::string_view t, size_t i, TextOut& out) {
  const size_t end = skip_annotation(t, i);
  copy_text(t, i, end, out);
  return end;
}

size_t Scanner::decoration(std::string_view t, size_t i, TextOut& out) {
  const size_t end = skip_decoration(t, i);
  if (end == i) return i;
  if (m_split) m_splitter.decoration(t, i, end);
  copy_text(t, i, end, out);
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
  copy_text(t, i, end, out);
  if (m_split) m_splitter.plain(t, i, end, timing);
  return end;
}

// A note or rest: parsed and written, in split_chords mode by the splitter, which keeps it for the
// overlays.
size_t Scanner::note(std::string_view t, size_t i, size_t start, TextOut& out) {
  if (i >= t.size() || !is_note_or_rest(t[i])) return i;
  m_note.nominal = t[i];
  i = read_octave(t, i + 1, m_note.octave);
  if (is_note_letter(m_note.nominal)) apply_key(letter_of(m_note), octave_of(m_note));
  if (m_split)
    i = m_splitter.note(t, i, m_note, out);
  else
    write_note(t.substr(start, i - start), out);
  clearabcpitch(m_note);
  return i;
}

// Writes the current note as the mode asks; in to_sagittal mode a note whose accidental has no
// name there stays as it was written.
inline void Scanner::write_note(std::string_view original, TextOut& out) {
  if (m_settings.to_sagittal != 0 && !has_sagittal_name(m_note))
    out.append(original);
  else
    abc2str(m_settings, m_note, out);
}

// Where the token at i ends: next, or past the character at i when it took no token there.
inline size_t Scanner::token_or_ordinary(std::string_view t, size_t i, size_t next, TextOut& out) {
  if (next != i) return next;
  ordinary(t, i, out);
  return i + 1;
}

// A character that starts no token; in split_chords mode the splitter writes it, or keeps it for the
// overlays alone.
void Scanner::ordinary(std::string_view t, size_t i, TextOut& out) {
  if (m_split)
    m_splitter.character(t, i, out);
  else
    out += t[i];
}

}  // namespace tnv::bv
