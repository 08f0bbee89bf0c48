#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "abc/textout.h"
#include "brevolt/keysig.h"
#include "brevolt/scanhelp.h"
#include "brevolt/settings.h"
#include "brevolt/survey.h"

namespace tnv::bv {

/// Chords between two bar lines, and notes stored per chord (the first note stays in the line).
constexpr int k_max_chords = 16;
constexpr int k_max_stored = 16;

/// One chord opened since the last bar line: its note count and the notes after the first. The
/// lengths are views into the line being scanned: the chord is written before its line is done.
struct Chord {
  int count = 0;
  /// The length written with the chord's first note, for an invisible rest in its place.
  std::string_view suffix;
  /// Where its placeholder stands in the overlay template.
  size_t placeholder = 0;
  /// The stored notes: their places in the note tables, or below 0 for a note outside them, which
  /// is kept whole in notes.
  std::array<int, k_max_stored> codes{};
  std::array<abcpitch, k_max_stored> notes;
  /// The lengths written with the stored notes.
  std::array<std::string_view, k_max_stored> lengths;
};

/// How the scan treats a "[" that is no inline field: no chord at all (copied as text), a chord
/// split into voice overlays, or a chord kept whole in the line.
enum class ChordKind { none, split, whole };

/// One voice of a tune body: its key, and in split_chords mode what it carries from one note,
/// bar or line to the next.
struct VoiceState {
  std::string name;
  KeySig key;
  /// Music written since its last bar line or "&": its bar goes on at its next music.
  bool bar_open = false;
  /// Its last note or chord ends with a tie.
  bool tie_open = false;
  /// Grace notes wait for the note or chord they lead to.
  bool grace_open = false;
  /// The overlays a chord of it may add, as the survey says; below 0 until first asked.
  int budget = -1;
};

/// Rewrites the notes of tune body texts, one line at a time.
class Scanner {
 public:
  explicit Scanner(const Settings& s) : m_split(s.split_chords != 0), m_sagittal(s.to_sagittal != 0) {}

  /// Starts a tune body in the key of the header's K: field value. In split_chords mode the
  /// survey of the whole body says which chords may be split; it must outlive the body.
  void start_body(std::string_view key, const TuneSurvey* survey);

  /// Scans one body text (comment already removed), line number `line` of the body, and appends
  /// the converted text to out.
  void scan(std::string_view text, size_t line, TextOut& out);

  /// Forgets the tune: bar, chords, overlay template, key and voices.
  void reset();

 private:
  void field_line(std::string_view t);
  void set_key(std::string_view value);
  void switch_voice(std::string_view value);
  VoiceState& voice();
  std::string_view voice_name() const;
  int budget();
  void begin_segment(std::string_view t, size_t i);
  bool segment_may_split(std::string_view t, size_t i);
  size_t bar_line(std::string_view t, size_t i, TextOut& out);
  size_t bracket(std::string_view t, size_t i, TextOut& out);
  size_t simple_chord(std::string_view t, int count, TextOut& out);
  bool may_split(std::string_view t, const ChordShape& shape);
  size_t annotation(std::string_view t, size_t i, TextOut& out);
  size_t decoration(std::string_view t, size_t i, TextOut& out);
  size_t accidental(std::string_view t, size_t i);
  size_t accidental_note(std::string_view t, size_t i, TextOut& out);
  size_t plain_text(std::string_view t, size_t i, TextOut& out);
  size_t note(std::string_view t, size_t i, size_t start, TextOut& out);
  void apply_key(char letter, int octave);
  void music_starts();
  void write_str(const abcpitch& p, TextOut& out);
  void write_note(std::string_view original, TextOut& out);
  void chord_note(std::string_view length, TextOut& out);
  static void store_note(Chord& chord, size_t k, const abcpitch& p, std::string_view length);
  void rest_mark(std::string_view t, size_t i);
  size_t token_or_ordinary(std::string_view t, size_t i, size_t next, TextOut& out);
  void ordinary(std::string_view t, size_t i, TextOut& out);
  void follow_plain(std::string_view t, size_t from, size_t to, bool timing);
  void follow_text(std::string_view t, size_t i);
  int chord_count(int index) const;
  void write_overlays(TextOut& out);
  void end_segment(TextOut& out);
  void clear_chords();

  // The two modes, as the settings ask: chords split, notes written as Sagittal references.
  const bool m_split;
  const bool m_sagittal;
  const TuneSurvey* m_survey = nullptr;
  size_t m_line = 0;
  ChordKind m_kind = ChordKind::none;
  // split_chords: the chords of the current bar (or "&" section) may be split: it lies wholly
  // on this line, in one voice.
  bool m_may_split = false;
  // The survey's bar that comes next in the text.
  size_t m_next_bar = 0;
  // Inside a group of grace notes, which take no time and stay out of the overlays.
  bool m_grace = false;
  // The note being read; empty between tokens.
  abcpitch m_note;
  std::array<Chord, k_max_chords> m_chords;
  // The notes of the simple chord being taken.
  std::array<ChordNote, k_max_simple> m_chord_notes;
  int m_nchords = 0;
  int m_seen = 0;
  TextOut m_template;
  // The key of the tune, the key of the current voice and the accidentals of the bar.
  KeySig m_tune_key;
  KeySig m_key;
  BarAccidentals m_bar;
  // Voices met in the body, each with its key; none before the first V: field, where the
  // unnamed state serves (and for voices beyond the ones told apart).
  std::vector<VoiceState> m_voices;
  VoiceState m_unnamed;
  size_t m_voice = 0;
};

}  // namespace tnv::bv
