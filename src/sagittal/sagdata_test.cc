/*
 * Checks the symbol table that sagittal() builds and the name lookup that sagasciiname2code runs
 * on it. The table tests cover order, mirror symmetry, exact ratios and derived names; the lookup
 * tests cover duplicates, the place of conventional signs and the choice of name fields. Later
 * table entries are derived from earlier ones, so one wrong single-shaft entry can show up in
 * several ranges of codes.
 */
#include "sagittal/sagdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tnv {
namespace {

TEST(SagittalTable, CodesRiseStrictlyWithSizeAndMirror) {
  const auto& t = sagittal();
  for (int k = 0; k < k_sagcodes; k++) EXPECT_EQ(t[k].code, k);
  // Starts at 41 because each step compares with the code below, and 40 is the lowest code with a
  // size. The plain signs outside 40 to 248 have 0 cents and would break the order.
  for (int k = 41; k <= 248; k++) EXPECT_LT(t[k - 1].cents, t[k].cents) << k;
  for (int k = 40; k <= 248; k++) {
    const SagSymbol& a = t[k];
    // Mirrors lie equally far from the natural, 144, so their codes add up to 288: 154 pairs with
    // 134, and 144 with itself.
    const SagSymbol& b = t[288 - k];
    EXPECT_EQ(a.num, b.den) << k;
    EXPECT_EQ(a.den, b.num) << k;
    EXPECT_NEAR(a.cents, -b.cents, 1e-9) << k;
    EXPECT_NEAR(a.cents, 1200.0 * std::log2(a.num / a.den), 1e-9) << k;
    EXPECT_TRUE(a.extraname.empty());
  }
  EXPECT_NEAR(t[40].cents, -227.370, 5e-4);
  EXPECT_NEAR(t[143].cents, -3.378, 5e-4);
  EXPECT_NEAR(t[145].cents, 3.378, 5e-4);
  EXPECT_NEAR(t[248].cents, 227.370, 5e-4);
}

TEST(SagittalTable, RatiosAreExactAndSmallPrimed) {
  const auto& t = sagittal();
  double largest = 0;
  for (int k = 40; k <= 248; k++) {
    // The list holds copies, so dividing v down leaves the table as it is.
    for (double v : {t[k].num, t[k].den}) {
      EXPECT_EQ(v, std::floor(v)) << k;
      largest = std::max(largest, v);
      // Nothing but primes up to 23 divides num and den.
      for (int p : {2, 3, 5, 7, 11, 13, 17, 19, 23})
        while (std::fmod(v, p) == 0) v /= p;
      EXPECT_EQ(v, 1.0) << k;
    }
  }
  // The numerator of code 246: two apotomes, 2187 * 2187, times 5103 from the lowered 5103/5120 of
  // code 142. It is far below 2^53, so a double holds it exactly and the equality checks on ratios
  // are valid.
  EXPECT_EQ(largest, 24407490807.0);
  // The single-shaft ratios are stored as listed, not in lowest terms: 6656/6480 has the common
  // factor 16. Only the ratios multiplied by an apotome are reduced, as in code 217, where the
  // same symbol gives 351/320.
  EXPECT_EQ(t[165].num, 6656);
  EXPECT_EQ(t[165].den, 6480);
  EXPECT_EQ(t[123].num, 6480);
  EXPECT_EQ(t[123].den, 6656);
}

TEST(SagittalTable, BlankAndPlainRecords) {
  const auto& t = sagittal();
  for (int k : {0, 17, 31, 32}) {
    EXPECT_EQ(t[k].num, 1.0);
    EXPECT_EQ(t[k].cents, 0.0);
    EXPECT_TRUE(t[k].shortname.empty() && t[k].keyname.empty() && t[k].longname.empty() &&
                t[k].mixedname.empty());
  }
  // These signs have names but no size, so their cents stay at 0 and a caller that needs a pitch
  // must choose another code for them.
  const std::pair<int, const char*> plain[] = {{33, "bb"}, {34, "<b"}, {35, "b"},   {36, "<"},  {37, "-"},
                                               {38, "."},  {39, "!"},  {249, "|"},  {250, "'"}, {251, "+"},
                                               {252, ">"}, {253, "#"}, {254, ">#"}, {255, "x"}};
  for (auto [code, name] : plain) {
    EXPECT_EQ(t[code].cents, 0.0);
    EXPECT_EQ(t[code].shortname.view(), name);
    EXPECT_EQ(t[code].keyname.view(), name);
    EXPECT_EQ(t[code].longname.view(), name);
    EXPECT_EQ(t[code].mixedname.view(), name);
  }
  EXPECT_EQ(t[144].shortname.view(), "|//|");
  EXPECT_EQ(t[144].keyname.view(), "e");
}

// One expected record. A num or cents of 0 and a null name mean that the value is not compared, so
// a row can check just the part it is there for.
struct Row {
  int code;
  double num, den, cents;
  const char *shortname, *longname, *keyname, *mixedname;
};

TEST(SagittalTable, TellingRows) {
  // Code 176 is built on code 124, the mirror of 164: 6400/6561 times 2187/2048 reduces to 25/24,
  // and its key and mixed names are those of 124 with "#" added. Codes 125 and 73 show the mixed
  // name that keeps its upward shaft, which 73 takes over from 125 before adding "b".
  const Row rows[] = {
      {154, 81, 80, 21.506, "/|", "/|", "/", "/|"},
      {134, 80, 81, -21.506, "\\!", "\\!", "\\", "\\!"},
      {168, 33, 32, 53.273, "/|\\", "/|\\", "^", "/|\\"},
      {196, 2187, 2048, 113.685, "/N\\", "/||\\", "#", "#"},
      {176, 25, 24, 70.672, ")N(", ")||(", "_#", "\\\\!#"},
      {92, 2048, 2187, -113.685, "\\U/", "\\!!/", "b", "b"},
      {248, 4782969, 4194304, 227.370, "/X\\", "/X\\", "x", "x"},
      {40, 4194304, 4782969, -227.370, "\\Y/", "\\Y/", "bb", "bb"},
      {125, 16384, 16767, -40.004, "~!/", "~!/", "\xa3", "~|/"},
      {73, 0, 0, 0, nullptr, nullptr, nullptr, "~|/b"},
      {111, 0, 0, 0, nullptr, nullptr, nullptr, "~|\\b"},
      {59, 0, 0, 0, nullptr, nullptr, nullptr, "~|\\bb"},
      {217, 351, 320, 0, ")//M", ")//|||", "\xa5#", ")//|#"},
      {210, 0, 0, 0, "M\\", "|||\\", "y#", "|\\#"},
      {238, 0, 0, 0, "X\\", "X\\", "\\x", "\\!x"},
  };
  const auto& t = sagittal();
  for (const Row& r : rows) {
    const SagSymbol& s = t[r.code];
    if (r.num != 0) {
      EXPECT_EQ(s.num, r.num) << r.code;
      EXPECT_EQ(s.den, r.den) << r.code;
    }
    if (r.cents != 0) {
      EXPECT_NEAR(s.cents, r.cents, 5e-4) << r.code;
    }
    const std::pair<const Text<16>*, const char*> names[] = {{&s.shortname, r.shortname},
                                                             {&s.longname, r.longname},
                                                             {&s.keyname, r.keyname},
                                                             {&s.mixedname, r.mixedname}};
    for (auto [field, expected] : names) {
      if (expected) {
        EXPECT_EQ(field->view(), expected) << r.code;
      }
    }
  }
  // The longest single-shaft names have four characters, and writing the shaft three times adds
  // two.
  for (int k = 0; k < k_sagcodes; k++) EXPECT_LE(t[k].longname.size(), 6u) << k;
}

TEST(SagittalNames, LookupsResolveToTheLowestCode) {
  const std::pair<const char*, int> cases[] = {
      {"/|\\", 168},  {"\\!/", 120}, {"|//|", 144}, {"e", 144},     {"/N\\", 196}, {"/||\\", 196},
      {"#", 196},     {"\\U/", 92},  {"\\!!/", 92}, {"b", 35},      {"bb", 33},    {"x", 248},
      {"!/b", 78},    {"b!/", 78},   {")|bb", 41},  {"~!/", 125},   {"~|/", 125},  {"~|\\", 163},
      {"~|/b", 73},   {"b ~|/", 73}, {"\\!b", 82},  {"b\\!", 82},   {"C/|\\", 0},  {"/|\\ ", 0},
      {"nothing", 0}, {"/X\\", 248}, {"\\Y/", 40},  {")|||(", 200}, {")|||", 197}, {")M", 197},
  };
  for (auto [name, code] : cases) EXPECT_EQ(sagasciiname2code(name, k_sag_allnames), code) << name;
}

TEST(SagittalNames, EveryNameFindsItsOwnRecord) {
  const auto& t = sagittal();
  // The range follows the lookup index, which leaves out the last code, 255; that is why "x" gives
  // 248. Code 32 is skipped because it has no name to look up.
  for (int k = 33; k < k_sagcodes - 1; k++) {
    for (const Text<16>* name : {&t[k].shortname, &t[k].longname, &t[k].keyname, &t[k].mixedname}) {
      const std::string_view n = name->view();
      // Only the conventional signs stand in two records; the lower code wins.
      const int expected = n == "bb" ? 33 : n == "b" ? 35 : n == "#" ? 196 : n == "x" ? 248 : k;
      EXPECT_EQ(sagasciiname2code(n, k_sag_allnames), expected) << k << " " << n;
    }
  }
}

// The kinds are bits tested against the fields that hold the name, so a name found in one field
// gives 0 when only other fields are selected. "~|/" stands in the mixed name of code 125 alone,
// while its short and long names are "~!/".
TEST(SagittalNames, KindsSelectTheFields) {
  EXPECT_EQ(sagasciiname2code("/N\\", k_sag_long), 0);
  EXPECT_EQ(sagasciiname2code("/N\\", k_sag_short), 196);
  EXPECT_EQ(sagasciiname2code("e", k_sag_short | k_sag_long | k_sag_mixed), 0);
  EXPECT_EQ(sagasciiname2code("e", k_sag_key), 144);
  EXPECT_EQ(sagasciiname2code("~|/", k_sag_short | k_sag_long), 0);
  EXPECT_EQ(sagasciiname2code("~|/", k_sag_mixed), 125);
}

}  // namespace
}  // namespace tnv
