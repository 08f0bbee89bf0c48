#include "preprocess/expand.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/chars.h"
#include "preprocess/unknownrefs.h"
#include "sagittal/sagmacro.h"
#include "sagittal/sagtext.h"

namespace tnv {

namespace {

// Longer names can never match: table names hold at most this many characters.
constexpr size_t k_max_name = MacroIndex::max_name;

// The notes placed in one line are told up to this many, so that a long line takes no more memory
// for them; the accidental pass reads the others from the text.
constexpr size_t k_max_placed_notes = 4096;

// The value for a name not found as written: with Sagittal columns, the name in its canonical
// order, since only the Sagittal names of the table are stored normalised.
std::string_view lookup_normalised(const Settings& s, const MacroIndex& index, std::string_view name,
                                   std::string& scratch) {
  if (!s.usingsagittalalias) return {};
  scratch.assign(name.substr(0, k_sagname_max));
  if (!normalizesagittal(s, scratch)) return {};
  return index.find(scratch);
}

// The value for name: as written first, then (with Sagittal columns) in its canonical order.
std::string_view lookup(const Settings& s, const MacroIndex& index, std::string_view name,
                        std::string& scratch) {
  const std::string_view value = index.find(name);
  return value.empty() ? lookup_normalised(s, index, name, scratch) : value;
}

// What becomes of a reference whose name the table does not know.
enum class Unknown {
  // Its left delimiter is text, and its name and what follows are scanned again.
  text,
  // A replacement for it has been appended.
  replaced,
  // The expansion stops before it.
  stop,
};

// expand for delimiters of one character each: a search for the left delimiter, then one loop over
// the name that finds its end, takes its hash and checks its characters against the table's names.
template <typename UnknownName, typename Placed>
size_t expand_by_characters(const Settings& s, const MacroIndex& index, std::string_view line,
                            std::string& out, UnknownName&& unknown_name, Placed&& placed) {
  const char left = s.leftd.view()[0];
  const char right = s.rightd.view()[0];
  constexpr size_t npos = std::string_view::npos;
  const char* const text = line.data();
  const size_t size = line.size();
  // The end of the last name read. A name that starts within it ends there too, which keeps the scan
  // of runs of left delimiters in linear time.
  size_t last_end = 0;
  std::string scratch;
  size_t pos = 0;
  // A reference needs its two delimiters and something after them.
  while (size - pos > 2) {
    const void* const found = std::memchr(text + pos, left, size - pos);
    if (!found) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text);
    const size_t begin = at + 1;
    size_t end = 0;
    std::string_view value;
    // The name's name_hash, when the scan took it.
    std::optional<uint32_t> name_hash_taken;
    if (begin <= last_end) {
      end = last_end;
      value = lookup(s, index, line.substr(begin, end - begin), scratch);
    } else {
      // Names longer than the table's are only searched to their end.
      const size_t scan_end = std::min(size, begin + k_max_name + 1);
      uint32_t hash = k_name_hash_start;
      bool in_names = true;
      end = begin;
      for (; end < scan_end && text[end] != right; end++) {
        const auto byte = static_cast<unsigned char>(text[end]);
        in_names &= index.names_hold(byte);
        hash = name_hash_step(hash, byte);
      }
      if (end == scan_end) {
        end = line.find(right, scan_end);
        // A left delimiter with no right one after it opens no reference: the rest is text.
        if (end == npos) break;
      } else {
        name_hash_taken = name_hash_end(hash);
        if (in_names) value = index.find_hashed(line.substr(begin, end - begin), *name_hash_taken);
      }
      last_end = end;
      if (value.empty()) value = lookup_normalised(s, index, line.substr(begin, end - begin), scratch);
    }
    out.append(line.substr(pos, at - pos));
    if (!value.empty()) {
      placed(out.size(), value);
      out.append(value);
      pos = end + 1;
      continue;
    }
    switch (unknown_name(at, line.substr(begin, end - begin), name_hash_taken)) {
      case Unknown::replaced:
        pos = end + 1;
        break;
      case Unknown::text:
        out.push_back(left);
        pos = begin;
        break;
      case Unknown::stop:
        return at;
    }
  }
  if (pos < size) out.append(line.substr(pos));
  return npos;
}

// What expand does with the values it puts in out: nothing more.
struct NotPlaced {
  void operator()(size_t, std::string_view) const {}
};

// Appends line to out with every reference to a name of the table replaced by its value; a name the
// table does not know is handed to unknown_name(open, name, hash), hash being its name_hash when
// it has been taken on the way. Each value is told to placed(at, value) with the place in out where
// it goes. Returns where it stopped, or npos.
template <typename UnknownName, typename Placed = NotPlaced>
size_t expand(const Settings& s, const MacroIndex& index, std::string_view line, std::string& out,
              UnknownName&& unknown_name, Placed&& placed = Placed()) {
  const std::string_view left = s.leftd.view();
  const std::string_view right = s.rightd.view();
  constexpr size_t npos = std::string_view::npos;
  if (left.size() == 1 && right.size() == 1)
    return expand_by_characters(s, index, line, out, unknown_name, placed);
  // Without a left delimiter there is nothing to find a reference by.
  if (left.empty()) {
    out.append(line);
    return npos;
  }
  // The rest of the line holds a right delimiter while the scan is at or before its last one.
  const size_t last_right = line.rfind(right);
  // The first right delimiter at or after the last place looked from; the scan only moves on, so
  // each part of the line is searched once.
  size_t next_right = 0;
  bool right_known = false;
  std::string scratch;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t at =
        line.size() - pos > left.size() + right.size() && last_right != npos && last_right >= pos
            ? find_text(line, left, pos)
            : npos;
    if (at == npos) break;
    // The name runs to the first right delimiter after the left one; a left delimiter with none
    // after it opens no reference, and the rest of the line is text.
    const size_t begin = at + left.size();
    if (!right_known || next_right < begin) next_right = find_text(line, right, begin), right_known = true;
    if (next_right == npos) break;
    out.append(line.substr(pos, at - pos));
    const size_t end = next_right;
    const std::string_view name = line.substr(begin, end - begin);
    const std::string_view value = lookup(s, index, name, scratch);
    if (!value.empty()) {
      placed(out.size(), value);
      out.append(value);
      pos = end + right.size();
      continue;
    }
    switch (unknown_name(at, name, std::optional<uint32_t>())) {
      case Unknown::replaced:
        pos = end + right.size();
        break;
      case Unknown::text:
        out.append(left);
        pos = begin;
        break;
      case Unknown::stop:
        return at;
    }
  }
  if (pos < line.size()) out.append(line.substr(pos));
  return npos;
}

}  // namespace

void expand_macros(const Settings& s, const MacroIndex& index, std::string_view line, std::string& out,
                   UnknownRefs* unknown) {
  expand(s, index, line, out, [&](size_t open, std::string_view name, std::optional<uint32_t>) {
    if (unknown) unknown->missed(line, open, name);
    return Unknown::text;
  });
}

void expand_macros_placing_notes(const Settings& s, const MacroIndex& index, std::string_view line,
                                 std::string& out, UnknownRefs* unknown, std::vector<PlacedNote>& notes) {
  notes.clear();
  expand(
      s, index, line, out,
      [&](size_t open, std::string_view name, std::optional<uint32_t>) {
        if (unknown) unknown->missed(line, open, name);
        return Unknown::text;
      },
      [&](size_t at, std::string_view value) {
        PlacedNote placed;
        if (notes.size() < k_max_placed_notes && index.value_note(value, placed.note)) {
          placed.at = at;
          notes.push_back(placed);
        }
      });
}

void expand_macros_before_sagittal(const Settings& s, const MacroIndex& index, std::string_view line,
                                   std::string& out, UnknownRefs& unknown) {
  expand(s, index, line, out, [&](size_t open, std::string_view name, std::optional<uint32_t>) {
    unknown.degree_outside_range(line, open, name);
    return Unknown::text;
  });
}

bool converts_in_one_pass(const Settings& s, const MacroIndex& index) {
  const std::string_view left = s.leftd.view(), right = s.rightd.view();
  if (left.size() != 1 || right.size() != 1) return false;
  for (const char c : {left[0], right[0], '"', '%', '\\'})
    if (index.values_hold(c)) return false;
  return true;
}

bool expand_macros_and_sagittal(const Settings& s, RunState& r, const MacroIndex& index,
                                std::string_view line, std::string& out, const SagittalRefs& sagittal) {
  const char left = s.leftd.view()[0];
  const size_t start = out.size();
  // A name that holds a left delimiter may lose its right one to a reference inside it: where the
  // first such name starts, the two steps are taken one after the other for the rest of the line.
  const size_t stop =
      expand(s, index, line, out, [&](size_t open, std::string_view name, std::optional<uint32_t> hash) {
        if (name.find(left) != std::string_view::npos) return Unknown::stop;
        if (sagittal.unknown) sagittal.unknown->degree_outside_range(line, open, name);
        if (sagittal_note(s, r, name, hash ? *hash : name_hash(name), sagittal.target,
                          sagittal.replacement_name, &sagittal.notes, out))
          return Unknown::replaced;
        if (!name.empty()) sagittal.left_as_written(line, open, name);
        return Unknown::text;
      });
  // The text appended is looked at once, rather than the line, the values and the notes apart.
  if (stop == std::string_view::npos)
    return index.values_may_add_accidental_slash() ||
           has_accidental_slash(std::string_view(out).substr(start));
  // The rest expanded; each left delimiter it keeps is found in line again, to be told where it
  // was written: one of an unknown name is remembered, and any other lies in the text copied
  // unchanged at the end.
  const std::string_view rest = line.substr(stop);
  std::string expanded;
  std::vector<std::pair<size_t, size_t>> unknown_at;
  expand(s, index, rest, expanded, [&](size_t open, std::string_view, std::optional<uint32_t>) {
    unknown_at.emplace_back(expanded.size(), stop + open);
    return Unknown::text;
  });
  const LeftAsWritten in_line = [&](std::string_view, size_t open, std::string_view content) {
    const auto known =
        std::lower_bound(unknown_at.begin(), unknown_at.end(), std::make_pair(open, size_t{0}));
    const size_t at = known != unknown_at.end() && known->first == open
                          ? known->second
                          : line.size() - (expanded.size() - open);
    sagittal.left_as_written(line, at, content);
  };
  sagittalprocmac(s, r, expanded, sagittal.target, sagittal.replacement_name, &in_line, &sagittal.notes);
  out.append(expanded);
  return true;
}

}  // namespace tnv
