#include "preprocess/unknownrefs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/abcfield.h"
#include "common/chars.h"
#include "common/edit_distance.h"
#include "common/fatal.h"
#include "notation/alias.h"
#include "preprocess/macroindex.h"
#include "sagittal/sagdata.h"
#include "sagittal/sagpitch.h"
#include "sagittal/sagtext.h"

namespace tnv {

namespace {

constexpr size_t npos = std::string_view::npos;

// The single-character decorations of ABC.
constexpr std::string_view k_decorations = ".~HLMOPSTuv";

// Names are kept and compared by their first so many bytes: no definition is longer.
constexpr size_t k_key = 64;
// At most so many distinct names are kept; further ones are only counted.
constexpr size_t k_max_names = 10000;
// The report lists so many names, the most frequent first.
constexpr size_t k_listed = 20;
// A listed name is shown with at most so many characters.
constexpr size_t k_shown = 60;

// A length or a fraction: digits and slashes (2, 3/2, /, //, 1/2).
void skip_length(std::string_view t, size_t& i) {
  while (i < t.size() && (is_digit(t[i]) || t[i] == '/')) i++;
}

// What may stand before a note: blanks, decorations (.~HLMOPSTuv, !name!, +name+), annotations
// ("text") and slur openings. False when a decoration or annotation is left open; decorated tells
// whether anything but blanks was skipped.
bool skip_decorations(std::string_view t, size_t& i, bool& decorated) {
  decorated = false;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '!' || c == '+' || c == '"') {
      const size_t end = t.find(c, i + 1);
      if (end == npos) return false;
      i = end + 1;
      decorated = true;
    } else if (c == '(' || k_decorations.find(c) != npos) {
      i++;
      decorated = true;
    } else if (c == ' ' || c == '\t') {
      i++;
    } else {
      break;
    }
  }
  return true;
}

// An accidental: =, ^^, __, or ^ or _ with an optional fraction (^1/2, ^/).
void skip_accidental(std::string_view t, size_t& i) {
  if (i >= t.size()) return;
  const char c = t[i];
  if (c == '=') {
    i++;
  } else if (c == '^' || c == '_') {
    i++;
    if (i < t.size() && t[i] == c)
      i++;
    else
      skip_length(t, i);
  }
}

// One note or more, each with what may stand before and after it; a decoration or accidental must
// be followed by its note.
bool is_chord(std::string_view t) {
  size_t i = 0;
  int notes = 0;
  for (;;) {
    bool decorated;
    if (!skip_decorations(t, i, decorated)) return false;
    if (i == t.size() && !decorated) break;
    skip_accidental(t, i);
    if (i == t.size() || !is_note_letter(t[i])) return false;
    i++;
    notes++;
    while (i < t.size() && (t[i] == '\'' || t[i] == ',')) i++;
    skip_length(t, i);
    if (i < t.size() && t[i] == '-') i++;
    while (i < t.size() && t[i] == ')') i++;
  }
  return notes > 0;
}

// The first c in text at or after from, or npos.
size_t find_char(std::string_view text, char c, size_t from) {
  if (from >= text.size()) return npos;
  const void* at = std::memchr(text.data() + from, c, text.size() - from);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : npos;
}

// The octave marks a name ends in: the characters of up and down at its end.
std::string_view end_marks(const Settings& s, std::string_view name) {
  const std::string_view up = s.up.view(), down = s.down.view();
  size_t i = name.size();
  while (i > 0 && (up.find(name[i - 1]) != npos || down.find(name[i - 1]) != npos)) i--;
  return name.substr(i);
}

// Takes the octave marks off the end of name, counting the periods they move it: up ones add one,
// down ones take one away.
std::string_view without_marks(std::string_view name, std::string_view up, std::string_view down,
                               long long& periods) {
  periods = 0;
  while (!name.empty()) {
    if (!up.empty() && name.size() > up.size() && name.substr(name.size() - up.size()) == up) {
      name.remove_suffix(up.size());
      periods++;
    } else if (!down.empty() && name.size() > down.size() && name.substr(name.size() - down.size()) == down) {
      name.remove_suffix(down.size());
      periods--;
    } else {
      break;
    }
  }
  return name;
}

// The name as the report shows it: control characters as "?", a long name cut.
std::string shown(std::string_view name) {
  std::string out(name.substr(0, k_shown));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  if (name.size() > k_shown) out += "...";
  return out;
}

}  // namespace

bool reads_as_abc(std::string_view text) {
  if (text.empty()) return false;
  if (is_field(text)) return true;                       // inline field
  if (is_digit(text[0]) || text[0] == '|') return true;  // ending, bar line
  return is_chord(text);
}

namespace {

// Counts the characters of texts, capitals as small letters: an edit changes the count of at most
// one character of either text, a swap none. So the characters of one text that the other lacks,
// whichever lacks more, are never more than the distance of the two.
class CharacterCounts {
 public:
  explicit CharacterCounts(std::string_view name) : m_size(name.size()) {
    for (const char c : name) m_have[index(c)]++;
  }
  /// A distance that the one of the name and other is never below.
  size_t least_distance(std::string_view other) {
    size_t lacking = 0;  // characters of other that the name lacks
    for (const char c : other)
      if (m_have[index(c)]-- <= 0) lacking++;
    for (const char c : other) m_have[index(c)]++;
    const size_t shared = other.size() - lacking;
    return std::max(lacking, m_size - shared);
  }

 private:
  static size_t index(char c) { return static_cast<unsigned char>(to_lower(c)); }
  std::array<int, 256> m_have{};
  size_t m_size;
};

}  // namespace

std::string nearest_name(const Settings& s, const MacroTable& macros, std::string_view name) {
  const size_t limit = name.size() <= 5 ? 1 : 2;
  if (name.empty() || name.size() >= k_key) return {};
  CharacterCounts counts(name);
  size_t best = limit + 1;
  std::vector<std::string_view> nearest;
  const size_t n =
      static_cast<size_t>(std::clamp(macros.nmacrodefs, 0, static_cast<int>(macros.macrodef.size())));
  for (size_t i = 0; i < n; i++) {
    const MacroDef& def = macros.macrodef[i];
    const std::string_view candidate = def.name.view();
    if (def.value.empty() || candidate.empty() || counts.least_distance(candidate) > limit) continue;
    // Only a distance up to the limit counts, and up to the best found so far.
    const size_t d = name_distance(name, candidate, std::min(best, limit));
    if (d > limit) continue;
    if (d < best) {
      best = d;
      nearest.assign(1, candidate);
    } else if (d == best && std::find(nearest.begin(), nearest.end(), candidate) == nearest.end()) {
      nearest.push_back(candidate);
    }
  }
  if (best > limit || best == 0) return {};
  if (nearest.size() == 1) return std::string(nearest[0]);
  // Several as near: the one in the same octave as the name written, if it is alone there.
  const std::string_view marks = end_marks(s, name);
  std::string_view chosen;
  for (const std::string_view candidate : nearest) {
    if (end_marks(s, candidate) != marks) continue;
    if (!chosen.empty()) return {};
    chosen = candidate;
  }
  return std::string(chosen);
}

void UnknownRefs::start_line(RefSource& source, std::string_view text) {
  m_source = &source;
  source.line++;
  m_looked = m_quoted = m_commented = false;
  // Comment and stylesheet lines, information fields and the lines of %%beginps, %%begintext and
  // other such blocks hold no notes.
  if (!text.empty() && text[0] == '%') {
    if (text.starts_with("%%begin")) source.in_block = true;
    if (text.starts_with("%%end")) source.in_block = false;
    m_music = false;
  } else {
    m_music = !source.in_block && !is_field(text);
  }
}

bool UnknownRefs::outside_annotations_and_comments(std::string_view text, size_t open) {
  // Most lines hold neither quotes nor comment marks.
  if (!m_looked) {
    m_looked = true;
    m_quote_at = find_char(text, '"', 0);
    m_percent_at = find_char(text, '%', 0);
  }
  // The line is read on from where the last reference left it, from one mark to the next.
  while (!m_commented) {
    const size_t at = std::min(m_quote_at, m_percent_at);
    if (at >= open) break;
    if (at == m_quote_at) {
      m_quoted = !m_quoted;
      m_quote_at = find_char(text, '"', at + 1);
    } else {
      if (!m_quoted && (at == 0 || text[at - 1] != '\\')) m_commented = true;
      m_percent_at = find_char(text, '%', at + 1);
    }
  }
  return !m_quoted && !m_commented;
}

bool UnknownRefs::defined(std::string_view name) {
  if (m_index.defines(name)) return true;
  if (!m_s.usingsagittalalias) return false;
  m_scratch.assign(name.substr(0, k_sagname_max));
  return normalizesagittal(m_s, m_scratch) && m_index.defines(m_scratch);
}

bool UnknownRefs::in_music(std::string_view text, size_t open) {
  return m_s.unknownrefs > 0 && m_source && m_music && outside_annotations_and_comments(text, open);
}

void UnknownRefs::missed(std::string_view text, size_t open, std::string_view name) {
  if (name.empty() || !in_music(text, open)) return;
  // A name met before is counted again at once; a degree name outside the range has been counted
  // where the expansion missed it when Sagittal processing is on.
  const std::string_view key = name.substr(0, k_key - 1);
  const uint32_t hash = fnv1a(key);
  if (name.size() < k_key && !m_slots.empty()) {
    const uint32_t known = m_slots[slot_of(key, hash)].entry;
    if (known != 0) {
      if (!(m_s.procsag && m_entries[known - 1].degree)) count(m_entries[known - 1]);
      return;
    }
  }
  long long degree = 0;
  if (outside_range(name, degree)) {
    if (!m_s.procsag || m_source->included) remember(key, hash, true);
    return;
  }
  // A name that holds a left delimiter is scanned again from there: its rest is a reference of its own.
  if (name.find(m_s.leftd.view()) != npos || reads_as_abc(name)) return;
  // Included text is not processed; a Sagittal pitch there would be converted in the abp text.
  if (m_source->included && m_s.procsag && setsagpitch(m_s, name, k_sag_nominals, k_sag_allnames)) return;
  if (!defined(name)) remember(key, hash);
}

bool UnknownRefs::degree_outside_range(std::string_view text, size_t open, std::string_view name) {
  long long degree = 0;
  if (name.empty() || !outside_range(name, degree)) return false;
  if (in_music(text, open)) {
    const std::string_view key = name.substr(0, k_key - 1);
    remember(key, fnv1a(key), true);
  }
  return true;
}

bool UnknownRefs::outside_range(std::string_view name, long long& degree) const {
  if (m_s.modulo <= 0 || name.size() >= k_key) return false;
  if (!m_degree_names_made) {
    m_degree_names_made = true;
    const std::array<int, 10> columns = defining_columns(m_s);
    const auto listed = [](const std::array<int, 10>& list, int column) {
      return std::find(list.begin(), list.end(), column) != list.end();
    };
    for (int line = 0; line < m_s.modulo && line < MAX_SCALE_SIZE; line++) {
      const std::string_view text = m_s.aliases[static_cast<size_t>(line)].view();
      size_t i = 0;
      int column = 0;
      for (std::string_view word = next_word(text, i); !word.empty() && column < 10;
           word = next_word(text, i), column++) {
        if (!listed(columns, column) || word == m_s.skipstring.view()) continue;
        std::string written(word);
        if (listed(m_s.sagittalias, column) && normalizesagittal(m_s, written))
          m_sagittal_names.add(std::move(written), line);
        else
          m_plain_names.add(std::move(written), line);
      }
    }
  }
  long long periods = 0;
  int line = -1;
  // Octave marks follow the name, so a name that begins as no plain degree name does is none.
  if (m_s.oitavanum == 0 && m_plain_names.may_begin(name.empty() ? '\0' : name[0])) {
    const std::string_view stripped = without_marks(name, m_s.up.view(), m_s.down.view(), periods);
    line = m_plain_names.line_of(stripped);
  }
  if (line < 0 && !m_sagittal_names.empty()) {
    std::string canonical(name);
    if (!normalizesagittal(m_s, canonical)) return false;
    const std::string_view stripped = without_marks(canonical, "`", ",", periods);
    line = m_sagittal_names.line_of(stripped);
  }
  if (line < 0) return false;
  degree = periods * m_s.modulo + line;
  return degree < m_s.range[0] || degree > m_s.range[1];
}

void UnknownRefs::DegreeNames::add(std::string name, int line) {
  const uint32_t hash = fnv1a(name);
  const auto hash_of = [this](const Slot& slot) { return m_names[slot.entry - 1].hash; };
  m_slots.reserve(m_names.size() + 1, 64, hash_of);
  Slot& slot = m_slots[slot_of(name, hash)];
  if (!slot.free()) return;
  if (!name.empty()) m_first.set(static_cast<unsigned char>(name[0]));
  m_names.push_back({std::move(name), line, hash});
  slot.entry = static_cast<uint32_t>(m_names.size());
}

int UnknownRefs::DegreeNames::line_of(std::string_view name) const {
  if (m_names.empty()) return -1;
  const Slot& slot = m_slots[slot_of(name, fnv1a(name))];
  return slot.free() ? -1 : m_names[slot.entry - 1].line;
}

size_t UnknownRefs::DegreeNames::slot_of(std::string_view name, uint32_t hash) const {
  return m_slots.probe(hash, [&](const Slot& slot) {
    const Name& entry = m_names[slot.entry - 1];
    return entry.hash == hash && entry.name == name;
  });
}

size_t UnknownRefs::slot_of(std::string_view key, uint32_t hash) const {
  return m_slots.probe(hash, [&](const Slot& slot) {
    const Entry& entry = m_entries[slot.entry - 1];
    return entry.hash == hash && entry.name == key;
  });
}

void UnknownRefs::count(Entry& entry) {
  m_total++;
  entry.count++;
  if (m_s.unknownrefs >= 2) m_error = true;
}

void UnknownRefs::remember(std::string_view key, uint32_t hash, bool degree) {
  const auto hash_of = [this](const Slot& slot) { return m_entries[slot.entry - 1].hash; };
  if (m_slots.empty()) m_slots.reserve(0, 64, hash_of);
  size_t slot = slot_of(key, hash);
  if (m_slots[slot].free()) {
    if (m_entries.size() >= k_max_names) {
      // Names beyond the limit are counted, not kept.
      m_full = true;
      m_total++;
      if (m_s.unknownrefs >= 2) m_error = true;
      return;
    }
    if (m_source->file < 0) {
      m_files.push_back(m_source->name);
      m_source->file = static_cast<int>(m_files.size() - 1);
    }
    m_entries.push_back({std::string(key), hash, m_source->file, m_source->line, 0,
                         std::string(m_s.leftd.view()), std::string(m_s.rightd.view()), degree});
    m_slots[slot].entry = static_cast<uint32_t>(m_entries.size());
    // The table stays at least half free.
    m_slots.reserve(m_entries.size(), 64, hash_of);
    slot = slot_of(key, hash);
  }
  count(m_entries[m_slots[slot].entry - 1]);
}

std::string UnknownRefs::message() const {
  if (m_total == 0) return {};
  // The most frequent first; among equals, the first met.
  std::vector<const Entry*> names;
  for (const Entry& e : m_entries) names.push_back(&e);
  std::stable_sort(names.begin(), names.end(),
                   [](const Entry* a, const Entry* b) { return a->count > b->count; });
  std::string out = format("\n%s: %ld %s no definition:\n", m_error ? "ERROR" : "WARNING", m_total,
                           m_total == 1 ? "reference matches" : "references match");
  for (size_t i = 0; i < names.size() && i < k_listed; i++) {
    const Entry& e = *names[i];
    out += format("%s:%ld: %s%s%s ", m_files[static_cast<size_t>(e.file)].c_str(), e.line, e.left.c_str(),
                  shown(e.name).c_str(), e.right.c_str());
    out += e.count == 1 ? std::string("once") : format("%ld times", e.count);
    long long degree = 0;
    if (e.degree && outside_range(e.name, degree)) {
      out += format("; degree %lld lies outside the range %d to %d: give a wider one with `range:'\n", degree,
                    m_s.range[0], m_s.range[1]);
      continue;
    }
    // Without macro expansion no definition would replace the name suggested.
    const std::string nearest = m_s.procmac ? nearest_name(m_s, m_macros, e.name) : std::string();
    if (!nearest.empty())
      out += format("; did you mean %s%s%s?", e.left.c_str(), nearest.c_str(), e.right.c_str());
    out += "\n";
  }
  if (names.size() > k_listed)
    out += format("... and %s%zu more\n", m_full ? "over " : "", names.size() - k_listed);
  return out + "\n";
}

void UnknownRefs::finish() const {
  const std::string text = message();
  if (text.empty()) return;
  if (m_error) fatal(-1, "%s", text.c_str());
  report("%s", text.c_str());
}

}  // namespace tnv
