#include "common/opentable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tnv {
namespace {

// A slot holding a key (0: free) and the hash it was placed by, which the tests choose.
struct KeySlot {
  uint32_t key = 0;
  uint32_t hash = 0;
  bool free() const { return key == 0; }
};

uint32_t hash_of(const KeySlot& slot) { return slot.hash; }

// A table with the keys put in, each by its hash, kept at least half free as the owners keep it.
struct Keys {
  OpenTable<KeySlot> table;

  size_t find(uint32_t key, uint32_t hash) const {
    return table.probe(hash, [&](const KeySlot& slot) { return slot.key == key; });
  }
  void put(uint32_t key, uint32_t hash, size_t used) {
    table.reserve(used, 16, hash_of);
    const size_t i = find(key, hash);
    ASSERT_TRUE(table[i].free()) << key;
    table[i] = {key, hash};
  }
};

TEST(OpenTable, KeysOfOneHashFollowEachOtherPastTheLastSlot) {
  Keys keys;
  // Every key starts at the last slot, so the probe wraps round to the first.
  for (uint32_t key = 1; key <= 5; key++) keys.put(key, 15, key);
  EXPECT_EQ(keys.table.size(), 16u);
  EXPECT_EQ(keys.find(1, 15), 15u);
  EXPECT_EQ(keys.find(2, 15), 0u);
  EXPECT_EQ(keys.find(5, 15), 3u);
  // A key not there ends at the free slot after the run; another hash is a run of its own.
  EXPECT_EQ(keys.find(6, 15), 4u);
  EXPECT_TRUE(keys.table[keys.find(1, 7)].free());
  // The hash is taken modulo the number of slots.
  EXPECT_EQ(keys.find(3, 15 + 16 * 7), 1u);
}

TEST(OpenTable, GrowsByDoublingAndKeepsEveryKey) {
  Keys keys;
  const std::pair<size_t, size_t> sizes[] = {{1, 16}, {8, 16}, {9, 32}, {16, 32}, {17, 64}, {100, 256}};
  uint32_t key = 0;
  for (auto [used, size] : sizes) {
    // Hashes that crowd a few runs, so that a move which lost the order of a run would show.
    while (key < used) {
      key++;
      keys.put(key, key % 3 * 1000 + 7, key);
    }
    EXPECT_EQ(keys.table.size(), size) << used;
    for (uint32_t k = 1; k <= key; k++) EXPECT_EQ(keys.table[keys.find(k, k % 3 * 1000 + 7)].key, k) << used;
  }
  // Room already there changes nothing.
  keys.table.reserve(10, 16, hash_of);
  EXPECT_EQ(keys.table.size(), 256u);
}

TEST(OpenTable, StartsAtTheLeastSizeAndAgainAfterClear) {
  OpenTable<KeySlot> table;
  EXPECT_TRUE(table.empty());
  table.reserve(0, 64, hash_of);
  EXPECT_EQ(table.size(), 64u);
  table[3] = {9, 3};
  table.clear();
  EXPECT_TRUE(table.empty());
  table.reserve(40, 64, hash_of);
  EXPECT_EQ(table.size(), 128u);
  for (size_t i = 0; i < table.size(); i++) EXPECT_TRUE(table[i].free()) << i;
}

}  // namespace
}  // namespace tnv
