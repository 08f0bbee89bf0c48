#pragma once

#include <array>
#include <string>
#include <string_view>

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

/// Rewrites the notes of tune body texts; holds what a bar carries from one line to the next.
class Scanner {
 public:
  explicit Scanner(const Settings& s) : m_s(s) {}

  /// Scans one body text (comment already removed) and appends the converted text to out.
  void scan(std::string_view text, std::string& out);

  /// Forgets the bar so far: chords, overlay template and the current note.
  void reset();

 private:
  // How the scan treats the chord it is in: not in one, split into overlays, or kept whole.
  enum class ChordKind { none, split, whole };

  bool bar_line(std::string_view t, size_t& i, std::string& out);
  bool bracket(std::string_view t, size_t& i, std::string& out);
  bool annotation(std::string_view t, size_t& i, std::string& out);
  bool decoration(std::string_view t, size_t& i, std::string& out);
  bool accidental(std::string_view t, size_t& i);
  bool note(std::string_view t, size_t& i, std::string& out);
  void ordinary(char c, std::string& out);
  void open_chord(std::string_view t, size_t i);
  void chord_note(std::string_view t, size_t i, std::string& out);
  int chord_count(int index) const;
  void write_overlays(std::string& out);
  void clear_chords();

  const Settings& m_s;
  ChordKind m_kind = ChordKind::none;
  abcpitch m_note;
  std::array<Chord, k_max_chords> m_chords;
  int m_nchords = 0;
  int m_seen = 0;
  std::string m_template;
  std::string m_overlay;
  std::string m_notetext;
};

/// End of the annotation or decoration that starts at i (one past its closing character, or the
/// end of the text); i itself when none starts there.
size_t skip_annotation(std::string_view t, size_t i);
size_t skip_decoration(std::string_view t, size_t i);

/// Number of notes and rests of the chord whose "[" is at i, up to its "]" or a bar line.
int count_chord_notes(std::string_view t, size_t i);

}  // namespace tnv::bv
