/*
 * Tests parse_key by turning the resulting signature into a short string of signs, and
 * BarAccidentals by setting, looking up and clearing. The accepted values each start from a new
 * key of naturals. The refused ones share a single key, which has to come through every call
 * unchanged.
 */
#include "brevolt/keysig.h"

#include <gtest/gtest.h>

#include <string>

namespace tnv::bv {
namespace {

// The key as seven signs for C D E F G A B: "=" natural, "^" sharp, "_" flat, "x" double sharp.
std::string signs(const KeySig& key) {
  std::string out;
  // The array is indexed from a, but the string is written from C up.
  for (char letter : std::string("cdefgab")) {
    const Accidental& a = key.letters[static_cast<size_t>(letter - 'a')];
    // Indexed by the accidental's code, from 0 for a double flat through 2 for a natural to 4 for
    // a double sharp.
    const char* names[] = {"b", "_", "=", "^", "x"};
    out += a.accid >= 0 && a.accid <= 4 ? names[a.accid] : "?";
    if (a.num != 1 || a.den != 1) out += std::to_string(a.num) + "/" + std::to_string(a.den);
  }
  return out;
}

// G# shows a signature beyond seven sharps: G is 1 on the circle of fifths and the sharp adds 7,
// so the eighth sharp falls on F again and makes it double. In Dphr ^F, 2 - 4 gives two flats, B
// and E, and the explicit sharp is then laid over F.
TEST(ParseKey, TonicModeAndExplicitAccidentals) {
  const std::pair<const char*, const char*> cases[] = {
      {"C", "======="},       {"G", "===^==="},           {"D", "^==^==="},     {"Bb", "==_===_"},
      {"F#", "^^^^^^="},      {"Cb", "_______"},          {"C#", "^^^^^^^"},    {"Am", "======="},
      {"Amin", "======="},    {"A minor", "======="},     {"Dm", "======_"},    {"Dphr ^F", "==_^==_"},
      {"Ddor", "======="},    {"A Dorian", "===^==="},    {"Ebmix", "=__==__"}, {"Glyd", "^==^==="},
      {"Bloc", "======="},    {"Eaeo", "===^==="},        {"Gion", "===^==="},  {"none", "======="},
      {"HP", "^==^==="},      {"Hp", "^==^==="},          {"G ^c", "^==^==="},  {"D exp ^f _b", "===^==_"},
      {"C^f^c^a", "^==^=^="}, {"G clef=bass", "===^==="}, {"D =f", "^======"},  {"C ^1/2f", "===^1/2==="},
      {"G#", "^^^x^^^"},
  };
  for (auto [value, expected] : cases) {
    KeySig key;
    EXPECT_TRUE(parse_key(value, key)) << value;
    EXPECT_EQ(signs(key), expected) << value;
  }
}

TEST(ParseKey, NoKeyLeavesTheKeyAsItWas) {
  KeySig key;
  // Two flats set this key apart from a default one, so a refused value that reset the key would
  // show.
  ASSERT_TRUE(parse_key("Bb", key));
  for (const char* value : {"", "  ", "clef=bass", "treble"}) {
    EXPECT_FALSE(parse_key(value, key)) << value;
    EXPECT_EQ(signs(key), "==_===_") << value;
  }
}

TEST(BarAccidentals, SameLetterAndOctaveUntilCleared) {
  BarAccidentals bar;
  Accidental a;
  EXPECT_FALSE(bar.get('f', 0, a));
  bar.set('f', 0, Accidental{3, 1, 1});
  ASSERT_TRUE(bar.get('f', 0, a));
  EXPECT_EQ(a.accid, 3);
  EXPECT_FALSE(bar.get('f', 1, a));
  EXPECT_FALSE(bar.get('g', 0, a));
  bar.set('f', 1000, Accidental{1, 1, 1});  // far outside the octaves kept: not carried
  EXPECT_FALSE(bar.get('f', 1000, a));
  // Clearing only moves to a new generation; the slot still holds the sharp, but its older
  // generation no longer matches.
  bar.clear();
  EXPECT_FALSE(bar.get('f', 0, a));
}

}  // namespace
}  // namespace tnv::bv
