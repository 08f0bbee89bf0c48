#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "brevolt/keysig.h"
#include "brevolt/scanhelp.h"
#include "brevolt/settings.h"

namespace tnv::bv {

/// Chords between two bar lines, and notes stored per chord (the first note stays in the line).
constexpr int k_max_chords = 16;
constexpr int k_max_stored = 16;

/// One chord opened since the last bar line: its note count and the notes after the first.
struct Chord {
  int count = 0;
  /// The length written with the chord's first note, for an invisible rest in its place.
  std::string suffix;
  std::array<abcpitch, k_max_stored> notes;
};

/// How the scan treats a "[" that is no inline field: no chord at all (copied as text), a chord
/// split into voice overlays, or a chord kept whole in the line.
enum class ChordKind { none, split, whole };

/// Rewrites the notes of tune body texts; holds what a bar carries from one line to the next.
class Scanner {
 public:
  explicit Scanner(const Settings& s) : m_s(s) {}

  /// Starts a tune body in the key of the header's K: field value.
  void start_body(std::string_view key);

  /// Scans one body text (comment already removed) and appends the converted text to out.
  void scan(std::string_view text, std::string& out);

  /// True when chords of an unfinished bar wait for their overlays.
  bool has_pending() const { return m_nchords > 0; }

  /// Writes the overlays of an unfinished bar (the tune or the voice ends without a bar line).
  void flush(std::string& out);

  /// Forgets the tune: bar, chords, overlay template, key and voices.
  void reset();

 private:
  void field_line(std::string_view t);
  void set_key(std::string_view value);
  void switch_voice(std::string_view value);
  bool bar_line(std::string_view t, size_t& i, std::string& out);
  bool bracket(std::string_view t, size_t& i, std::string& out);
  bool annotation(std::string_view t, size_t& i, std::string& out);
  bool decoration(std::string_view t, size_t& i, std::string& out);
  bool accidental(std::string_view t, size_t& i);
  bool note(std::string_view t, size_t& i, size_t start, std::string& out);
  void apply_key(char letter, int octave);
  void write_note(std::string_view original, std::string& out);
  void chord_note(std::string& out);
  void rest_mark(std::string_view t, size_t i);
  void ordinary(char c, std::string& out);
  int chord_count(int index) const;
  void write_overlays(std::string& out);
  void end_bar(std::string& out);
  void clear_chords();

  const Settings& m_s;
  ChordKind m_kind = ChordKind::none;
  // A chord kept whole with a tie inside: the chord it ties into must stay whole too.
  bool m_tie_whole = false;
  // Inside a group of grace notes, which take no time and stay out of the overlays.
  bool m_grace = false;
  abcpitch m_note;
  std::array<Chord, k_max_chords> m_chords;
  int m_nchords = 0;
  int m_seen = 0;
  std::string m_template;
  std::string m_overlay;
  std::string m_notetext;
  // The key of the tune, the key of the current voice and the accidentals of the bar.
  KeySig m_tune_key;
  KeySig m_key;
  BarAccidentals m_bar;
  // Voices met in the body, with the key each is in; none before the first V: field.
  std::vector<std::pair<std::string, KeySig>> m_voices;
  size_t m_voice = 0;
};

/// End of the annotation or decoration that starts at i (one past its closing character, or the
/// end of the text); i itself when none starts there.
size_t skip_annotation(std::string_view t, size_t i);
size_t skip_decoration(std::string_view t, size_t i);

/// What the "[" at i opens, in split_chords mode with chords opened before it in the bar.
ChordKind classify_chord(std::string_view t, size_t i, int chords);

}  // namespace tnv::bv
