#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tnv {

/// The slots of a hash table with open addressing: a power of two of them, at most half in use, a
/// name found by stepping from its hash to the next slot until the slot that holds it or a free one.
/// What a slot holds and how a name is compared are the owner's: Slot{} is a free slot, and
/// slot.free() tells whether a slot is. Kept in the owner's class and inlined, so that a lookup on
/// the hot path costs no call.
template <typename Slot>
class OpenTable {
 public:
  /// The number of slots, 0 before the first reserve.
  size_t size() const { return m_slots.size(); }
  bool empty() const { return m_slots.empty(); }

  const Slot& operator[](size_t i) const { return m_slots[i]; }
  Slot& operator[](size_t i) { return m_slots[i]; }

  /// The index of the first slot from hash on that is free or of which holds(slot) is true; the
  /// table must not be empty.
  template <typename Holds>
  size_t probe(uint32_t hash, Holds&& holds) const {
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      const Slot& slot = m_slots[i];
      if (slot.free() || holds(slot)) return i;
    }
  }

  /// Makes room for used slots in use with at least half of the slots free, and at least least
  /// slots (a power of two): the slots double until they do. The slots in use move over, each to
  /// where hash_of(slot) leads.
  template <typename HashOf>
  void reserve(size_t used, size_t least, HashOf&& hash_of) {
    size_t size = m_slots.empty() ? least : m_slots.size();
    while (size < 2 * used) size *= 2;
    if (size == m_slots.size()) return;
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    m_mask = size - 1;
    for (const Slot& slot : old)
      if (!slot.free()) m_slots[probe(hash_of(slot), [](const Slot&) { return false; })] = slot;
  }

  /// Takes every slot away, as before the first reserve.
  void clear() {
    m_slots.clear();
    m_mask = 0;
  }

 private:
  std::vector<Slot> m_slots;
  size_t m_mask = 0;  // the number of slots less one
};

}  // namespace tnv
