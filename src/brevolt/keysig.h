#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tnv::bv {

/// An accidental as a note carries it: code (as abcpitch::accid) and fraction.
struct Accidental {
  int accid = 2;
  int num = 1;
  int den = 1;
  bool operator==(const Accidental&) const = default;
};

/// The accidental of each letter C D E F G A B in every octave, indexed by letter - 'a'.
struct KeySig {
  std::array<Accidental, 7> letters{};
};

/// Applies the value of a K: field (tonic, mode, explicit accidentals, none) to key. A value that
/// names no key (a clef alone, say) leaves key as it is; false then.
bool parse_key(std::string_view value, KeySig& key);

/// Accidentals written earlier in the bar, by letter and octave, until the next bar line.
class BarAccidentals {
 public:
  /// Forgets every accidental of the bar.
  void clear() { m_generation++; }
  /// Remembers the accidental written on a letter (a-g) in an octave (0 for C..B, 1 for c..b).
  void set(char letter, int octave, const Accidental& a) { set(letter, octave, a.accid, a.num, a.den); }
  void set(char letter, int octave, int accid, int num, int den) {
    const int o = octave + k_octaves / 2;
    if (o < 0 || o >= k_octaves) return;
    Slot& slot = m_slots[static_cast<size_t>(letter - 'a')][static_cast<size_t>(o)];
    slot.accidental.accid = accid;
    slot.accidental.num = num;
    slot.accidental.den = den;
    slot.generation = m_generation;
  }
  /// The accidental carried to that letter and octave; false when none is.
  bool get(char letter, int octave, Accidental& a) const {
    const int o = octave + k_octaves / 2;
    if (o < 0 || o >= k_octaves) return false;
    const Slot& slot = m_slots[static_cast<size_t>(letter - 'a')][static_cast<size_t>(o)];
    if (slot.generation != m_generation) return false;
    a = slot.accidental;
    return true;
  }

 private:
  static constexpr int k_octaves = 40;
  struct Slot {
    Accidental accidental;
    unsigned generation = 0;
  };
  std::array<std::array<Slot, k_octaves>, 7> m_slots{};
  unsigned m_generation = 1;
};

}  // namespace tnv::bv
