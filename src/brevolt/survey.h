#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abc/abctext.h"
#include "brevolt/heldbody.h"

namespace tnv::bv {

/// What the header of a tune (and the text before the tune) says that split_chords mode needs.
struct TuneHeader {
  /// A P: field in the header: abc2midi plays the parts in the order it gives.
  bool parts = false;
  /// The values of the %%staves or %%score directives in force when the body starts.
  std::vector<std::string> staves;
};

/// Facts about a whole tune body that split_chords mode needs before it writes any line of it:
/// whether chords may be split at all, how many overlays each voice may add to its staff, and
/// where the tune's music ends.
class TuneSurvey {
 public:
  /// Voices told apart; a tune with more keeps every chord whole.
  static constexpr size_t k_max_voices = 64;
  /// Voices a staff holds at most, overlays included (abcm2ps stops beyond).
  static constexpr int k_voices_per_staff = 4;

  /// Surveys the lines of a body (as read, comments included). A tune surveyed only in part
  /// (incomplete) keeps every chord whole.
  void survey(const TuneHeader& header, const BodyLines& lines, bool incomplete);

  /// True when no chord of the tune may be split.
  bool keep_whole() const { return m_keep_whole; }

  /// Overlays a chord of the voice may add: an equal share of what its staff has room for.
  int overlay_budget(std::string_view voice) const;

  /// True when the line holds the last notes of the tune and no lyrics line follows it: a bar
  /// that it leaves open ends with it. (abcm2ps takes overlays that close no bar for the voice
  /// the next music or lyrics go to.)
  bool ends_music(size_t line) const;

  /// What the text of a bar (or "&" section) allows its chords: to stay whole only (it changes the
  /// voice, the note length or the metre, or holds a rest of whole bars or a "[" that opens no
  /// chord), to be split (it ends at a bar line or "&"), or to be split if the line ends the
  /// tune's music (it goes on to the end of the line).
  enum class BarText : uint8_t { whole, split, split_at_music_end };
  /// A bar (or "&" section) of a line of the body: where it starts, and what its text allows.
  /// (Twelve bytes: a tune body holds a bar or more on each of its lines.)
  struct BarAt {
    uint32_t line;
    uint32_t at;
    BarText text;
  };
  /// The bars of the music lines, in the order of the text; none for a tune surveyed only in
  /// part. A bar starts at the start of a line, after a bar line or "&" and after a voice field.
  const std::vector<BarAt>& bars() const { return m_bars; }

 private:
  struct Voice {
    std::string name;
    // The most "&" sections in one of its bars, and in its current bar.
    int overlays = 0;
    int bar_overlays = 0;
    // A repeat is open: a ":|" here goes back to it (at the start of the tune, to the start).
    bool repeat_open = true;
    // Overlays a chord of it may add.
    int budget = 0;
  };

  size_t find(std::string_view name) const;
  size_t enter(std::string_view name);
  void read_line(std::string_view text, size_t line, size_t& voice);
  void add_bar(size_t line, size_t at, BarText text);
  void bar(std::string_view token, Voice& voice);
  void share_staves(const std::vector<std::string>& staves);

  bool m_keep_whole = false;
  // The last line with a note or rest, and the last w: or s: line; none when below 0.
  long long m_last_music = -1;
  long long m_last_aligned = -1;
  // The voices of the body, the unnamed one (music before the first V: field) first.
  std::vector<Voice> m_voices;
  std::vector<BarAt> m_bars;
  // The bars are recorded only for a body surveyed whole.
  bool m_record_bars = true;
};

}  // namespace tnv::bv
