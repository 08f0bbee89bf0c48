#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tnv {

/// A chord of the text written for MIDI that abc2midi will not sound with a bend per note.
struct ChordOffPitch {
  std::string file;     // the abp file
  long line = 0;        // its line there
  std::string written;  // the chord as the abp file writes it
  int notes = 0;        // its notes
  int off = 0;          // the notes that sound with another note's bend
  double cents = 0;     // by up to this many cents
  bool tied = false;    // a tie leads into or out of it (else the channels ran out)
};

/// Follows the ABC text written for abc2midi and gives each voice whose chords need more than one
/// pitch bend channels of their own. abc2midi bends a whole MIDI channel, and sounds a chord on one
/// channel unless the voice asks for chord channels (makechordchannels n: chord note k goes to the
/// k-th of n more channels). A tune body is held until its end (or until a directive line, an
/// included file or the size limit), then written with the directive put, as an inline field, right
/// before the first such chord of each voice, n the most notes of its chords less one. The tune's
/// voices and chord channels share the 15 melodic channels of MIDI (channel 10 is percussion); a
/// chord that a tie leads into or out of is sounded on one channel whatever the voice asks, and is
/// reported with the chords for which no channels are left. Text without such chords is written as
/// it stands.
class ChordChannels {
 public:
  /// Melodic MIDI channels: 16, less the percussion channel.
  static constexpr int k_channels = 15;
  /// Channels abc2midi takes for the accompaniment of guitar chords (chord and bass).
  static constexpr int k_accompaniment = 2;
  /// Text of a tune body held at most; beyond it the body is written in parts.
  static constexpr size_t k_max_held = size_t{4} << 20;

  /// The abp file, named in the warning; it must outlive this.
  explicit ChordChannels(std::string_view file) : m_file(file) {}

  /// Takes one line of output text (without its line end), from line number line of the abp file
  /// that reads abp. True when the caller writes it now; false when it is held (a copy is taken), in
  /// which case what was held before it may have gone to out.
  bool line(std::string_view text, long line, std::string_view abp, std::string& out);
  /// Writes what is held, each line with its line end (before a directive line, an included file,
  /// or at the end of the text).
  void flush(std::string& out);
  /// The chords that will sound off, in the order of the text.
  const std::vector<ChordOffPitch>& off_pitch() const { return m_off; }

 private:
  struct Voice {
    std::string name;
    bool tie_open = false;    // its last note or chord ends with a tie
    int given = 0;            // chord channels it has asked for
    int wanted = 0;           // chord channels its held chords need
    bool denied = false;      // no channels were left for it
    bool music = false;       // it has played
    bool percussion = false;  // it plays on the percussion channel
  };
  /// A chord of the held text that needs more than one bend.
  struct Needy {
    size_t held;  // its line in m_held
    size_t at;    // where its "[" stands
    size_t voice;
    int notes;
    int off;
    double cents;
    bool tied;
    long line;             // its line in the abp file
    std::string_view abp;  // that line, valid while it is scanned
    std::string written;   // the chord as the abp file writes it, once it may be reported
  };

  void scan(std::string_view text, long line, std::string_view abp);
  size_t chord(std::string_view t, size_t i, long line, std::string_view abp);
  bool tie_before(std::string_view t, size_t i) const;
  size_t voice_of(std::string_view name);
  void switch_voice(std::string_view value);
  bool midi_channel(std::string_view t);
  void start_tune();
  std::vector<std::pair<size_t, std::string>> plan();
  void report_off(Needy& n);

  std::string_view m_file;
  bool m_header = false;
  bool m_body = false;
  bool m_gchords = false;
  int m_free = k_channels;
  size_t m_voice = 0;
  // Where the current voice's text starts on the line being scanned.
  size_t m_from = 0;
  std::vector<Voice> m_voices;
  // The lines held, from the first with a chord of two bends; where each starts in m_text.
  std::string m_text;
  std::vector<size_t> m_held;
  std::vector<Needy> m_needy;
  std::vector<ChordOffPitch> m_off;
};

/// The warning for the chords that will sound off, beginning with a line end and ending with an
/// empty line; empty when there are none.
std::string chord_warning(const std::vector<ChordOffPitch>& chords);

}  // namespace tnv
