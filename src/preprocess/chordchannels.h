#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abc/abcpitch.h"
#include "abc/textout.h"
#include "overlay/splitter.h"

namespace tnv {

/// A chord of the text written for MIDI that abc2midi will not sound with a bend per note.
struct ChordOffPitch {
  std::string_view file;  // the abp file
  long line = 0;          // its line there
  std::string written;    // the chord as the abp file writes it
  int notes = 0;          // its notes
  int off = 0;            // the notes that sound with another note's bend
  double cents = 0;       // by up to this many cents
  bool whole = false;     // overlays cannot rebuild it (else the channels ran out)
};

/// The chords that will sound off, gathered for one warning: the first ones listed (the same chord
/// met again on its line is counted with it), the others counted.
class ChordWarning {
 public:
  /// Chords listed; the rest are counted.
  static constexpr size_t k_listed = 10;

  void add(const ChordOffPitch& chord);
  /// The warning, beginning with a line end and ending with an empty line; empty when no chord was
  /// added.
  std::string message() const;
  /// Chords added.
  long chords() const { return m_chords; }

  struct Listed {
    ChordOffPitch chord;
    long times = 1;
  };
  const std::vector<Listed>& listed() const { return m_listed; }

 private:
  std::vector<Listed> m_listed;
  size_t m_more = 0;
  ChordOffPitch m_last;
  bool m_last_listed = false;
  long m_chords = 0;
  long m_notes = 0;
  double m_cents = 0;
  bool m_whole = false;
  bool m_full = false;
};

/// The chords of references of an abp line ("[" right after "["), read one after another.
class AbpChords {
 public:
  void start(std::string_view abp) {
    m_abp = abp;
    m_pos = 0;
    m_index = 0;
    m_last = {};
  }
  /// The index-th chord of the line (index never below the one asked before), or empty.
  std::string_view at(int index);
  /// Chords read so far.
  int asked() const { return m_index; }

 private:
  std::string_view next();

  std::string_view m_abp;
  size_t m_pos = 0;
  int m_index = 0;
  std::string_view m_last;
};

/// Follows the ABC text written for abc2midi and gives each voice whose chords need more than one
/// pitch bend channels of their own. abc2midi bends a whole MIDI channel, and sounds a chord on one
/// channel unless the voice asks for chord channels (makechordchannels n: chord note k goes to the
/// k-th of n more channels). A tune body is held until its end (or until a directive line, an
/// included file or the size limit), then written with the directive put, as a directive line or an
/// inline field, where the voice's text first starts in the body (past its V: line or inline field and the
/// directive lines after it; the directive is read again wherever the music is played again, and
/// takes new channels each time), else right before its first such chord; n is the most notes of
/// its chords less one. A chord that
/// a tie leads into or out of is sounded on one channel whatever the voice asks: a voice with such
/// a chord has its chords taken apart into voice overlays instead, n layers of them, which abc2midi
/// plays each on a channel of its own, ties carried. The tune's voices, chord channels and
/// overlays share the 15 melodic channels of MIDI (channel 10 is percussion); the chords for which
/// no channels are left, and those that overlays cannot rebuild, are reported. Text without such
/// chords is written as it stands.
class ChordChannels {
 public:
  /// Melodic MIDI channels: 16, less the percussion channel.
  static constexpr int k_channels = 15;
  /// Channels abc2midi takes for the accompaniment of guitar chords (chord and bass).
  static constexpr int k_accompaniment = 2;
  /// Text of a tune body held at most; beyond it the body is written in parts, and a voice whose
  /// start has been written gets its directive right before its first chord of two bends. A tune
  /// is seldom a tenth of this, and memory stays flat for any length of text.
  static constexpr size_t k_max_held = size_t{256} << 10;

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
  const ChordWarning& warning() const { return m_warning; }

 private:
  struct Voice {
    std::string name;
    bool tie_open = false;   // its last note or chord ends with a tie
    int given = 0;           // chord channels it has asked for
    int wanted = 0;          // chord channels its held chords need
    int wanted_tied = 0;     // the same, for its tied chords
    int wanted_untied = 0;   // and for the others
    bool denied = false;     // no channels were left for it
    bool tied = false;       // a held chord that a tie leads into or out of needs more than one bend
    int layers = 0;          // overlay channels it has taken
    bool split = false;      // the bars of its held tied chords are taken apart into overlays
    bool split_all = false;  // and all its other bars too
    bool bar_open = false;   // it has music since its last bar line
    bool held_open = false;  // so it had at the start of the line being held (then of the first held)
    // Where its text first starts in the held text (after its V: line and the directive lines and
    // comments after that, or after its inline [V:] field), or npos.
    size_t first_at = std::string::npos;
    bool first_line = false;  // first_at starts a line
    bool music = false;       // it has played
    std::string program;      // the instrument of its last %%MIDI program line
    int programmed = 0;       // its overlay voices that have been given it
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
    long line;  // its line in the abp file
    int index;  // its place among the chords of its line
  };

  void scan(std::string_view text, long line);
  size_t chord(std::string_view t, size_t i, long line, int index);
  bool tie_before(std::string_view t, size_t i) const;
  size_t voice_of(std::string_view name);
  void switch_voice(std::string_view value);
  void voice_starts(size_t at, bool line);
  bool midi_channel(std::string_view t);
  void start_tune();
  std::vector<std::pair<size_t, std::string>> plan(std::vector<char>& verdicts);
  void report_off(const Needy& n, bool whole);
  void write_split(const std::vector<std::pair<size_t, std::string>>& inserts, std::vector<char>& verdicts,
                   std::string& out);
  void split_line(std::string_view t, size_t& voice, std::span<const std::pair<size_t, std::string>> inserts,
                  std::string& out);
  bool split_segment(std::string_view t, size_t i, size_t end);
  void write_segment(size_t voice, size_t overlays);
  void copy_with_inserts(std::string_view t, size_t from, size_t to,
                         std::span<const std::pair<size_t, std::string>> inserts, size_t base);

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
  // The abp lines of the held lines, for the warning; where each starts in m_abp.
  std::string m_abp;
  std::vector<size_t> m_abp_held;
  // The abp line whose chords are being reported (its place in m_held), read on chord by chord.
  size_t m_abp_line = std::string::npos;
  AbpChords m_abp_chords;
  std::vector<Needy> m_needy;
  // The voice at the start of the first held line.
  size_t m_held_voice = 0;
  // The held text starts with the tune body; where the first voice's text starts in it (past the
  // directive lines and comments it begins with).
  bool m_from_body = false;
  size_t m_body_at = 0;
  ChordWarning m_warning;
  // Taking chords apart: the splitter, a line as it is read (ties of whole chords written after
  // them) and as it is written, and where its split chords stand.
  ChordSplitter m_splitter;
  std::string m_read;
  TextOut m_written;
  TextOut m_segment;
  abcpitch m_pitch;
  std::vector<size_t> m_split_at;
  // Where the chords of the line being written stand that overlays serve.
  std::vector<size_t> m_overlaid_at;
  std::array<ChordNote, k_max_simple> m_notes;
};

}  // namespace tnv
