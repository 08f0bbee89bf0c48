#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tnv {

/// The pitch an accidental sign gives its note, as a number that is equal for signs of equal pitch:
/// 0 natural, a reduced fraction of a semitone, or a Sagittal code form.
using AccidSign = int64_t;

/// Reads the accidental sign at the start of text: "=", "^", "_", "^^", "__", a fraction ("^3/4",
/// "_/", "^1/2") or a Sagittal code form ("^/168"). Returns its length (0 when text starts with no
/// sign) and sets sign; a sign whose pitch it cannot tell gives k_opaque_sign.
size_t read_accid_sign(std::string_view text, AccidSign& sign);

/// A sign whose pitch cannot be compared with any other: it is always written, and a reader's
/// memory of the note after it is not trusted.
constexpr AccidSign k_opaque_sign = INT64_MIN + 1;

/// A note (a sign perhaps, a letter and its octave marks) as the pass reads it.
struct NoteText {
  AccidSign sign = 0;      // the pitch of its sign; meaningless without one
  size_t sign_length = 0;  // 0 when it has no sign
  size_t length = 0;       // of the whole note
  int32_t place = -1;      // of its letter and octave in the bar (AccidentalPass::place_of)
  uint8_t letter = 0;      // 0 for A or a to 6 for G or g
};

/// A text of at most 255 characters that is one note and nothing else, read once as NoteText, so
/// that the pass need not read it again wherever the text is put (a macro value); kept in short.
struct ValueNote {
  AccidSign sign = 0;
  int16_t place = -1;
  uint8_t letter = 0;
  uint8_t sign_length = 0;
  uint8_t length = 0;  // 0 for a text that is no such note
};

/// Reads text as one note; false when it is none, more than one or longer than 255 characters.
bool read_value_note(std::string_view text, ValueNote& note);

/// A note known to stand in a text at offset at, read already.
struct PlacedNote {
  size_t at = 0;
  ValueNote note;
};

/// What a K: field says of the key signature.
enum class KeyRead { key, none, unknown };

/// The key signature that the value of a K: field or an inline [K:] gives: the sign of each letter
/// A to G (index 0 is A) and KeyRead::key; KeyRead::none when it names no key (a clef alone), and
/// KeyRead::unknown when it holds what is not read here (then every sign is kept).
KeyRead read_key_signature(std::string_view field, std::array<AccidSign, 7>& key);

/// Follows the PostScript text of the abp file as a reader of the score does, tune by tune, voice by
/// voice and overlay by overlay: the key signature and the accidentals written before in the bar,
/// per letter and octave. Drops every accidental sign that gives its note the pitch the reader
/// already carries for it, so that a sign stands only where the pitch changes. A sign whose effect
/// on the reader is not certain (on a grace note, on one note of a chord at two pitches, after a key change
/// inside a bar, in a key not read here) is kept, and so is every sign after it on that note in
/// the bar. Keeps the state of the bar only, so that memory stays flat.
class AccidentalPass {
 public:
  static constexpr int k_octaves = 32;  // octaves -16 to 15 are remembered; others keep their signs

  AccidentalPass();

  /// Follows the text line (without its line end) from start on; with drop_signs, rewrites it in place
  /// without the signs a reader already carries. placed may give notes that stand in text (at their
  /// offsets in text, in order), which are then taken as read where a note starts there.
  void line(std::string& text, size_t start = 0, bool drop_signs = true,
            std::span<const PlacedNote> placed = {});

  /// The place of a letter (0 for A) and octave (0 for C to B) in the table of a bar, or -1 outside
  /// the octaves remembered.
  static int place_of(int letter, int64_t octave) {
    constexpr int half = k_octaves / 2;
    if (octave < -half || octave >= half) return -1;
    return letter * k_octaves + static_cast<int>(octave) + half;
  }

  /// Text that reaches the score without passing here (an included file) may change what a reader
  /// carries: no sign is dropped until the next tune starts.
  void text_unseen();

 private:
  /// What a reader carries for one letter and octave in the bar: nothing yet (the key applies), a
  /// sign, or uncertainty.
  static constexpr AccidSign k_unset = INT64_MIN;
  static constexpr int k_max_voices = 64;
  static constexpr int k_max_overlays = 8;
  static constexpr size_t k_max_chord_notes = 32;

  /// The accidentals written in one bar of one voice or overlay.
  struct Bar {
    std::array<AccidSign, 7 * k_octaves> carried;
    std::array<uint16_t, 7 * k_octaves> touched;  // the places of carried that are set, each once
    size_t touched_count = 0;
    bool uncertain = false;  // every place uncertain until the bar line
    Bar() { carried.fill(k_unset); }
    void clear();
  };

  /// One voice: its key and the bars of its overlays.
  struct Voice {
    std::string name;
    std::array<AccidSign, 7> key{};
    bool key_known = true;
    int overlay = 0;
    std::vector<Bar> bars;  // made as the overlays come, at most k_max_overlays
  };

  void start_tune();
  void field_line(std::string_view text);
  void set_key(std::string_view field);
  void select_voice(std::string_view field);
  void bar_line();
  /// The bar of the voice and overlay being read, made when it is new; null past the limits. Found
  /// again only after the voice or its overlay changes.
  Bar* current_bar();
  Bar* find_bar();
  Bar* new_bar(Voice& voice);
  /// The note at text[i] (its sign first, if any); returns the index after it, and the length of the
  /// sign to drop in drop.
  size_t note(std::string_view text, size_t i, size_t& drop);
  /// The note read, with its sign (of sign_length characters, perhaps none), place and letter: what
  /// it does to the bar; returns the length of the sign to drop.
  size_t take_note(AccidSign sign, size_t sign_length, int place, unsigned letter);
  size_t take_note_in_full(const NoteText& read);

  bool m_drop = true;  // signs are dropped in the line being read
  bool m_in_tune = false;
  bool m_in_body = false;
  std::array<AccidSign, 7> m_tune_key{};
  bool m_tune_key_known = true;
  bool m_body_key_change = false;  // a K: line in the body: the key of voices not yet met is not known
  std::vector<Voice> m_voices;     // at most k_max_voices; m_voice -1 is a voice beyond them
  int m_voice = 0;
  bool m_bar_known = false;  // m_bar is current_bar(), and m_bar_voice its voice when it is not null
  Bar* m_bar = nullptr;
  Voice* m_bar_voice = nullptr;
  bool m_in_chord = false;
  bool m_in_grace = false;
  std::vector<std::pair<uint16_t, AccidSign>> m_chord_notes;  // the chord's notes so far: place, sign played
};

}  // namespace tnv
