#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "abc/abcpitch.h"
#include "abc/abctext.h"
#include "abc/textout.h"
#include "abc/writers.h"

namespace tnv {

/// Takes the chords of ABC music apart into voice overlays, one bar (or "&" section) at a time.
/// Its client reads the text and tells it, in the order of the text, what it meets: voices, the
/// start and end of each bar, chords, notes and rests, decorations, plain text and other
/// characters. It writes the notes and characters it is told of to the line as ABC, keeping the
/// first note of each chord it splits in the chord's place, and at the end of the bar one overlay
/// section per further layer of chord notes: "&" and the bar again, each split chord replaced by
/// its note of that layer and every other note by an invisible rest. It asks its client nothing.
class ChordSplitter {
 public:
  /// Chords split between two bar lines, and notes stored per chord (the first stays in the line).
  static constexpr int k_max_chords = 16;
  static constexpr int k_max_stored = 16;

  ChordSplitter() { reset(); }

  /// Forgets the bar, its chords and every voice; voice 0 goes on.
  void reset();

  /// For music that is only played, never typeset: a chord that a tie leads into or out of may be
  /// split too, and a tie after a split chord is written after its note in each overlay where the
  /// chord has one (and the next chord of the section, if any, too). Off by default: on a staff
  /// each tied note must find its partner in the same voice.
  void carry_ties(bool on) { m_carry_ties = on; }

  /// Chords split so far, all voices and bars together.
  long chords_split() const { return m_split_total; }

  /// Goes on in another voice (numbered by the client), which keeps its own ties, grace notes and
  /// open bar. The chords of the bar so far are dropped, with no overlays.
  void switch_voice(size_t voice);

  /// A bar or "&" section starts (at the start of a line, after a bar line or a voice change):
  /// whether its chords may be split at all, and how many overlays a chord of it may add.
  void begin_segment(bool may_split, int budget) {
    m_may_split = may_split;
    m_budget = budget;
  }

  /// True when the voice has had music since its last bar line: its bar goes on.
  bool bar_open() const { return m_voices[m_voice].bar_open; }

  /// The bar or section ends here, at the end of a line or before a voice change: its overlays
  /// are written to out.
  void end_segment(TextOut& out);

  /// A bar line or "&" (which the client writes after this): the segment ends and so does the
  /// voice's bar.
  void bar_line(TextOut& out) {
    end_segment(out);
    m_voices[m_voice].bar_open = false;
  }

  /// The "[" at i that is no inline field, read as shape; notes holds its notes, resolved, when it
  /// is simple, and is empty when it is to be taken note by note. Writes a simple chord whole and
  /// returns where it ends, past the length it has of its own after its "]" (which multiplies the
  /// lengths of its notes); writes a "[" that opens no chord and returns the place after it; else
  /// returns i, and the client goes on telling the chord's text ("[" included) piece by piece.
  /// written: each note is written as this writes it (an accidental, its fraction unless 1/1, the
  /// letter in the case of its octave and the rest of the octave in marks), and only the places of
  /// the notes are read; they are copied as they stand.
  size_t chord(std::string_view t, size_t i, const ChordShape& shape, std::span<const ChordNote> notes,
               TextOut& out, bool written = false);

  /// A note or rest p (its accidental as it sounds) whose letter and octave marks end at i, its
  /// length after them: writes it. Where the client goes on.
  size_t note(std::string_view t, size_t i, const abcpitch& p, TextOut& out);

  /// A decoration t[i, end), which the client writes: a fermata goes to the overlays too.
  void decoration(std::string_view t, size_t i, size_t end);

  /// Plain text t[from, to) that the client writes as it stands (timing: it is all blanks, lengths
  /// and the like, as far as has_class(k_timing) tells): the overlays repeat what keeps time.
  void plain(std::string_view t, size_t from, size_t to, bool timing) {
    // The length of a chord taken piece by piece and kept whole is in its rest already.
    if (from == m_factor_at) {
      from = std::min(to, from + m_factor.size());
      m_factor_at = k_nowhere;
    }
    if (timing) {
      if (!m_grace && m_kind != Kind::whole) copy_text(t, from, to, m_template);
      return;
    }
    for (size_t k = from; k < to; k++) follow_text(t, k);
  }

  /// Any other character t[i]: written to out, except the brackets of a split chord, which stand
  /// in the overlays only.
  void character(std::string_view t, size_t i, TextOut& out);

 private:
  // One chord split since the last bar line: its note count and the notes after the first. The
  // lengths are views into the line being read: the chord is written before its line is done.
  struct Chord {
    int count = 0;
    // The length written with the chord's first note, for an invisible rest in its place.
    std::string_view suffix;
    // The length of the chord itself, after its "]", by which its notes' lengths are multiplied.
    std::string_view factor;
    // Where its placeholder stands in the overlay template.
    size_t placeholder = 0;
    // The template holds the mark of a carried tie after it.
    bool tie_mark = false;
    // What the factor makes of a note without a length of its own, as most are.
    TextOut scaled;
    // The stored notes: as written, where that is how they are written out (views into the line,
    // like the lengths), else their places in the note tables, or below 0 for a note outside
    // them, which is kept whole in notes.
    std::array<std::string_view, k_max_stored> written;
    std::array<int, k_max_stored> codes{};
    std::array<abcpitch, k_max_stored> notes;
    // The lengths written with the stored notes.
    std::array<std::string_view, k_max_stored> lengths;
  };

  // What a voice carries from one note, bar or line to the next.
  struct Voice {
    // Music written since its last bar line or "&": its bar goes on at its next music.
    bool bar_open = false;
    // Its last note or chord ends with a tie.
    bool tie_open = false;
    // Grace notes wait for the note or chord they lead to.
    bool grace_open = false;
  };

  // The chord being read: none (or a "[" that is text), one split into overlays, one kept whole.
  enum class Kind { none, split, whole };
  static constexpr size_t k_nowhere = static_cast<size_t>(-1);

  bool may_split(std::string_view t, const ChordShape& shape) const;
  size_t simple_chord(std::string_view t, size_t i, std::span<const ChordNote> notes, bool written,
                      TextOut& out);
  void music_starts();
  void rest_mark(std::string_view t, size_t i);
  void chord_note(const abcpitch& p, std::string_view length, TextOut& out);
  static void store_note(Chord& chord, size_t k, const abcpitch& p, std::string_view length);
  void follow_text(std::string_view t, size_t i);
  int chord_count(int index) const;
  void scale(std::string_view factor, TextOut& scaled);
  void write_overlays(TextOut& out);
  void write_template(std::string_view text, int chord, int layer, TextOut& out) const;
  void clear_chords();
  static void write_note(std::string_view t, size_t start, const ChordNote& note, bool written, TextOut& out);
  static void write_other_note(std::string_view t, size_t start, const ChordNote& note, bool written,
                               TextOut& out);

  // Stands in the overlay template for a tie after a split chord, when ties are carried.
  static constexpr char k_tie_mark = '\x01';

  // The bar (or "&" section) may have its chords split, each adding at most m_budget overlays.
  bool m_may_split = false;
  int m_budget = 0;
  bool m_carry_ties = false;
  long m_split_total = 0;
  // The split chord that a tie may follow (only timing, "." or "-" since), or below 0.
  int m_tie_chord = -1;
  Kind m_kind = Kind::none;
  // Inside a group of grace notes, which take no time and stay out of the overlays.
  bool m_grace = false;
  std::array<Chord, k_max_chords> m_chords;
  int m_nchords = 0;
  // Notes of the current split chord seen so far.
  int m_seen = 0;
  // The length of the chord being read, after its "]"; and where it stands when the chord is taken
  // piece by piece and kept whole (the client then tells it as plain text), else k_nowhere.
  std::string_view m_factor;
  size_t m_factor_at = k_nowhere;
  // The bar so far as the overlays repeat it: timing, an invisible rest for each note outside the
  // split chords, and a placeholder "[", BEL, "]" for each split chord.
  TextOut m_template;
  // What the factor of the chord being read makes of a note without a length of its own.
  TextOut m_scaled;
  // What the last few short factors made of it: a chord's length is one of a few as a rule.
  struct Scaled {
    std::array<char, 8> factor{};
    size_t factor_size = 0;
    std::array<char, 24> text{};
    size_t size = 0;
  };
  std::array<Scaled, 8> m_scaled_by;
  size_t m_scaled_next = 0;
  std::vector<Voice> m_voices;
  size_t m_voice = 0;
};

// A note or rest begins (outside grace notes): it takes the tie and the grace notes that waited for
// it, and its bar goes on.
inline void ChordSplitter::music_starts() {
  Voice& v = m_voices[m_voice];
  v.tie_open = false;
  v.grace_open = false;
  v.bar_open = true;
  m_tie_chord = -1;
}

// The invisible rest that a note outside a split chord leaves in the overlays; a chord kept whole
// leaves one for its first note, with that note's length.
inline void ChordSplitter::rest_mark(std::string_view t, size_t i) {
  if (m_grace) return;
  if (m_kind == Kind::none) {
    m_template += 'x';
  } else if (m_seen == 0) {
    m_seen = 1;
    m_template += 'x';
    append_length(t.substr(i, skip_length(t, i) - i), m_factor, m_template);
  }
}

// A note of a chord that starts at start: a note of the tables is a copy of eight bytes; any other
// is copied as written where that is how it is written out (always, when written), else rebuilt.
inline void ChordSplitter::write_note(std::string_view t, size_t start, const ChordNote& note, bool written,
                                      TextOut& out) {
  const int code = written ? -1 : code_index(note.nominal, note.octave, note.accid, note.num, note.den);
  if (code >= 0)
    put_code(k_abc_codes[static_cast<size_t>(code)], out);
  else
    write_other_note(t, start, note, written, out);
}

inline size_t ChordSplitter::note(std::string_view t, size_t i, const abcpitch& p, TextOut& out) {
  if (m_kind == Kind::split) {
    const size_t end = skip_length(t, i);
    chord_note(p, t.substr(i, end - i), out);
    return end;
  }
  if (m_kind == Kind::none && !m_grace) music_starts();
  rest_mark(t, i);
  abc2abc(p, out);
  return i;
}

// Stores note k of the chord after its first: a note of the tables as its place there, any other
// whole.
inline void ChordSplitter::store_note(Chord& chord, size_t k, const abcpitch& p, std::string_view length) {
  const int code = code_index(p);
  chord.written[k] = std::string_view();
  chord.codes[k] = code;
  chord.lengths[k] = length;
  if (code < 0) cpyabcpitch(chord.notes[k], p);
}

// A note of a split chord, with its length: the first stays in the line, the others are stored for
// the overlays.
inline void ChordSplitter::chord_note(const abcpitch& p, std::string_view length, TextOut& out) {
  Chord& chord = m_chords[static_cast<size_t>(m_nchords - 1)];
  if (m_seen == 0) {
    chord.suffix = length;
    // The chord's "[" stands last in the template.
    chord.placeholder = m_template.size() - 1;
    m_template += '\a';
    abc2abc(p, out);
    out.append(length);
  } else if (m_seen - 1 < k_max_stored) {
    store_note(chord, static_cast<size_t>(m_seen - 1), p, length);
  } else {
    abc2abc(p, out);
    out.append(length);
    return;
  }
  m_seen++;
}

inline void ChordSplitter::character(std::string_view t, size_t i, TextOut& out) {
  const char c = t[i];
  if (m_kind == Kind::split && (c == '[' || c == ']')) {
    // At its "]" the chord's note count is known.
    if (c == ']') {
      m_chords[static_cast<size_t>(m_nchords - 1)].count = m_seen;
      m_seen = 0;
      m_kind = Kind::none;
      m_tie_chord = m_nchords - 1;
    }
    m_template += c;
    return;
  }
  out += c;
  follow_text(t, i);
}

}  // namespace tnv
