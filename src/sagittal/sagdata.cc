#include "sagittal/sagdata.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/lineio.h"

namespace tnv {

namespace {

// An exact frequency ratio.
struct Ratio {
  std::uint64_t num;
  std::uint64_t den;
};

// A single-shaft upward symbol: its ratio, its pure name and the byte of its key name.
struct Single {
  Ratio ratio;
  const char* name;
  unsigned char key;
};

// Codes 145 to 175, the single-shaft symbols that raise the pitch, in rising size.
constexpr Single k_singles[31] = {
    {{513, 512}, ")|", 34},
    {{5120, 5103}, "|(", 114},
    {{2187, 2176}, "~|", 36},
    {{896, 891}, ")|(", 42},
    {{136, 135}, ")~|", 161},
    {{4131, 4096}, "~|(", 103},
    {{736, 729}, "|~", 126},
    {{99, 98}, "~~|", 182},
    {{19683, 19456}, ")|~", 175},
    {{81, 80}, "/|", 47},
    {{41553, 40960}, ")/|", 172},
    {{64, 63}, "|)", 102},
    {{57, 56}, ")|)", 254},
    {{55, 54}, "|\\", 121},
    {{45927, 45056}, "(|", 63},
    {{49, 48}, "~|)", 112},
    {{46, 45}, "/|~", 248},
    {{45, 44}, "(|(", 113},
    {{16767, 16384}, "~|\\", 181},
    {{6561, 6400}, "//|", 61},
    {{6656, 6480}, ")//|", 165},
    {{36, 35}, "/|)", 110},
    {{176, 171}, "(|~", 170},
    {{33, 32}, "/|\\", 94},
    {{4096, 3969}, "(/|", 231},
    {{405, 392}, ")/|\\", 37},
    {{8680203, 8388608}, "|\\)", 176},
    {{729, 704}, "(|)", 64},
    {{373977, 360448}, "|\\\\", 187},
    {{8505, 8192}, "(|\\", 109},
    {{885735, 851968}, ")|\\\\", 174},
};

// Key bytes of codes 113 to 143, the single-shaft symbols that lower the pitch.
constexpr unsigned char k_down_keys[31] = {169, 119, 171, 111, 164, 38,  191, 118, 230, 117, 177,
                                           95,  163, 100, 240, 104, 106, 107, 223, 116, 162, 92,
                                           247, 167, 122, 97,  166, 105, 115, 99,  59};

// Long names of codes 176 to 195, the double-shaft symbols below the apotome.
constexpr const char* k_doubles[20] = {")||(", ")~||",  "~||(", "||~",   "~~||", ")||~", "/||",
                                       ")/||", "||)",   ")||)", "||\\",  "(||",  "~||)", "/||~",
                                       "(||(", "~||\\", "//||", ")//||", "/||)", "(||~"};

// Accidentals without a ratio of their own: codes 33 to 39 and 249 to 255.
constexpr const char* k_plain_low[7] = {"bb", "<b", "b", "<", "-", ".", "!"};
constexpr const char* k_plain_high[7] = {"|", "'", "+", ">", "#", ">#", "x"};

// The apotome 2187/2048 that separates the shafts.
constexpr Ratio k_apotome{2187, 2048};

Ratio times(Ratio a, Ratio b) {
  Ratio r{a.num * b.num, a.den * b.den};
  const std::uint64_t g = std::gcd(r.num, r.den);
  return {r.num / g, r.den / g};
}

Ratio inverse(Ratio a) { return {a.den, a.num}; }

// Replaces every occurrence of from by to.
std::string replace_all(const std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start).append(to);
    start = at + from.size();
  }
  return out.append(s, start, std::string::npos);
}

// The name of the mirror image: the flags turn round and the shafts point down.
std::string mirror_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '/':
        c = '\\';
        break;
      case '\\':
        c = '/';
        break;
      case '|':
        c = '!';
        break;
      case 'N':
        c = 'U';
        break;
      case 'M':
        c = 'W';
        break;
      case 'X':
        c = 'Y';
        break;
      default:
        break;
    }
  }
  return out;
}

using Table = std::array<SagSymbol, k_sagcodes>;

void set_ratio(SagSymbol& s, Ratio r) {
  s.num = static_cast<double>(r.num);
  s.den = static_cast<double>(r.den);
  s.cents = 1200.0 * std::log2(s.num / s.den);
}

Ratio ratio_of(const SagSymbol& s) {
  return {static_cast<std::uint64_t>(s.num), static_cast<std::uint64_t>(s.den)};
}

void set_names(SagSymbol& s, std::string_view shortname, std::string_view longname, std::string_view key,
               std::string_view mixed) {
  s.shortname = shortname;
  s.longname = longname;
  s.keyname = key;
  s.mixedname = mixed;
}

// Codes 33-39, 32, 144 and 249-255: the signs that are no Sagittal symbol of their own.
void build_plain(Table& t) {
  for (int i = 0; i < 7; i++) {
    set_names(t[33 + i], k_plain_low[i], k_plain_low[i], k_plain_low[i], k_plain_low[i]);
    set_names(t[249 + i], k_plain_high[i], k_plain_high[i], k_plain_high[i], k_plain_high[i]);
  }
  set_names(t[k_sag_natural], "|//|", "|//|", "e", "|//|");
}

// Codes 113-175: the single-shaft symbols and their mirrors.
void build_single(Table& t) {
  for (int i = 0; i < 31; i++) {
    const Single& up = k_singles[i];
    SagSymbol& s = t[145 + i];
    set_ratio(s, up.ratio);
    const std::string key(1, static_cast<char>(up.key));
    set_names(s, up.name, up.name, key, up.name);

    SagSymbol& m = t[143 - i];
    set_ratio(m, inverse(up.ratio));
    const std::string name = mirror_name(up.name);
    const std::string down_key(1, static_cast<char>(k_down_keys[30 - i]));
    set_names(m, name, name, down_key, name);
  }
  // The one mixed name that keeps its upward shaft.
  t[125].mixedname = "~|/";
}

// Codes 176-248: double, triple and X shafts, built on the single shafts with one or two apotomes.
void build_multi(Table& t) {
  const Ratio apotome2 = times(k_apotome, k_apotome);
  for (int k = 176; k <= 195; k++) {
    const SagSymbol& base = t[k - 52];
    set_ratio(t[k], times(k_apotome, ratio_of(base)));
    const std::string longname = k_doubles[k - 176];
    set_names(t[k], replace_all(longname, "||", "N"), longname, std::string(base.keyname) + "#",
              std::string(base.mixedname) + "#");
  }
  set_ratio(t[196], k_apotome);
  set_names(t[196], "/N\\", "/||\\", "#", "#");
  for (int k = 197; k <= 227; k++) {
    const SagSymbol& base = t[k - 52];
    set_ratio(t[k], times(k_apotome, ratio_of(base)));
    set_names(t[k], replace_all(std::string(base.longname), "|", "M"),
              replace_all(std::string(base.longname), "|", "|||"), std::string(base.keyname) + "#",
              std::string(base.mixedname) + "#");
  }
  for (int k = 228; k <= 247; k++) {
    const SagSymbol& base = t[k - 104];
    set_ratio(t[k], times(apotome2, ratio_of(base)));
    const std::string name = replace_all(std::string(t[k - 52].longname), "||", "X");
    set_names(t[k], name, name, std::string(base.keyname) + "x", std::string(base.mixedname) + "x");
  }
  set_ratio(t[248], apotome2);
  set_names(t[248], "/X\\", "/X\\", "x", "x");
}

// Codes 40-112: mirrors of codes 248-176, with the conventional flats in their key and mixed names.
void build_multi_down(Table& t) {
  for (int k = 40; k <= 112; k++) {
    const SagSymbol& up = t[288 - k];
    set_ratio(t[k], inverse(ratio_of(up)));
    t[k].shortname = mirror_name(up.shortname);
    t[k].longname = mirror_name(up.longname);
    std::string key, mixed;
    if (k == 92) {
      key = mixed = "b";
    } else if (k == 40) {
      key = mixed = "bb";
    } else if (k <= 60) {
      key = std::string(t[k + 104].keyname) + "bb";
      mixed = std::string(t[k + 104].mixedname) + "bb";
    } else {
      key = std::string(t[k + 52].keyname) + "b";
      mixed = std::string(t[k + 52].mixedname) + "b";
    }
    t[k].keyname = key;
    t[k].mixedname = mixed;
  }
}

Table build_table() {
  Table t;
  for (int k = 0; k < k_sagcodes; k++) t[k].code = k;
  build_plain(t);
  build_single(t);
  build_multi(t);
  build_multi_down(t);
  return t;
}

}  // namespace

const std::array<SagSymbol, k_sagcodes>& sagittal() {
  static const Table table = build_table();
  return table;
}

namespace {

// Every name of the codes that names are looked up among (k_sag_noaccid up to the last code but
// one), with the codes that bear it in rising order, each with the name fields that hold it.
using NamesIndex = std::unordered_map<std::string, std::vector<std::pair<int, int>>>;

const NamesIndex& names_index() {
  static const NamesIndex index = [] {
    NamesIndex names;
    const auto& table = sagittal();
    for (int code = k_sag_noaccid; code < k_sagcodes - 1; code++) {
      const SagSymbol& s = table[static_cast<size_t>(code)];
      const std::pair<int, const Text<16>*> fields[] = {{k_sag_short, &s.shortname},
                                                        {k_sag_key, &s.keyname},
                                                        {k_sag_long, &s.longname},
                                                        {k_sag_mixed, &s.mixedname},
                                                        {k_sag_extra, &s.extraname}};
      for (const auto& [kind, name] : fields) {
        auto& codes = names[std::string(name->view())];
        if (codes.empty() || codes.back().first != code)
          codes.emplace_back(code, kind);
        else
          codes.back().second |= kind;
      }
    }
    return names;
  }();
  return index;
}

}  // namespace

int sagasciiname2code(std::string_view name, int kinds) {
  std::string work(name.substr(0, k_sagname_max));
  std::string key = work;
  // A conventional accidental anywhere in the name is moved behind its Sagittal part.
  for (std::string_view conventional : {"#", "x", "bb", "b"}) {
    const size_t at = work.find(conventional);
    if (at == std::string::npos) continue;
    work.replace(at, conventional.size(), conventional.size(), ' ');
    size_t begin = 0;
    while (begin < work.size() && is_space(work[begin])) begin++;
    size_t end = begin;
    while (end < work.size() && !is_space(work[end])) end++;
    key = work.substr(begin, end - begin);
    key += conventional;
    break;
  }
  // The first code whose name fields selected by kinds hold the key.
  const auto& names = names_index();
  const auto found = names.find(key);
  if (found == names.end()) return 0;
  for (const auto& [code, fields] : found->second)
    if (fields & kinds) return code;
  return 0;
}

}  // namespace tnv
