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
#include "overlay/splitter.h"

namespace tnv::bv {

/// One voice of a tune body: its name, its key and, in split_chords mode, the overlays a chord of
/// it may add.
struct VoiceState {
  std::string name;
  KeySig key;
  /// As the survey says; below 0 until first asked.
  int budget = -1;
};

/// Rewrites the notes of tune body texts, one line at a time.
class Scanner {
 public:
  explicit Scanner(const Settings& s) : m_settings(s), m_split(s.split_chords != 0) {}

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
  void end_segment(TextOut& out);
  size_t bar_line(std::string_view t, size_t i, TextOut& out);
  size_t bracket(std::string_view t, size_t i, TextOut& out);
  size_t annotation(std::string_view t, size_t i, TextOut& out);
  size_t decoration(std::string_view t, size_t i, TextOut& out);
  size_t accidental(std::string_view t, size_t i);
  size_t accidental_note(std::string_view t, size_t i, TextOut& out);
  size_t plain_text(std::string_view t, size_t i, TextOut& out);
  size_t note(std::string_view t, size_t i, size_t start, TextOut& out);
  void apply_key(char letter, int octave);
  void write_note(std::string_view original, TextOut& out);
  size_t token_or_ordinary(std::string_view t, size_t i, size_t next, TextOut& out);
  void ordinary(std::string_view t, size_t i, TextOut& out);

  // The two modes, as the settings ask: notes written as Sagittal references, or chords split.
  const Settings m_settings;
  const bool m_split;
  const TuneSurvey* m_survey = nullptr;
  size_t m_line = 0;
  // The survey's bar that comes next in the text.
  size_t m_next_bar = 0;
  // The note being read; empty between tokens.
  abcpitch m_note;
  // The notes of the simple chord being taken.
  std::array<ChordNote, k_max_simple> m_chord_notes;
  // split_chords: what the scan reads goes on to the splitter, which writes the chords.
  ChordSplitter m_splitter;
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
