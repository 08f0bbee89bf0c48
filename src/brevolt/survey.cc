#include "brevolt/survey.h"

#include <algorithm>

#include "brevolt/abctext.h"
#include "brevolt/scanhelp.h"

namespace tnv::bv {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The value of a %%staves or %%score directive; false for any other comment.
bool staves_value(std::string_view comment, std::string_view& value) {
  for (std::string_view name : {"%%staves", "%%score"}) {
    if (starts_with(comment, name) && comment.size() > name.size() && is_blank(comment[name.size()])) {
      value = comment.substr(name.size());
      return true;
    }
  }
  return false;
}

bool is_staves_mark(char c) {
  return is_blank(c) || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|' ||
         c == '*';
}

// The voices that share a staff with the named one in a %%staves value: those inside the same
// parentheses; the voice alone when it stands outside parentheses or is not named.
std::vector<std::string_view> staff_of(std::string_view staves, std::string_view voice) {
  std::vector<std::string_view> group;
  bool in_group = false;
  bool found = false;
  size_t i = 0;
  while (i < staves.size()) {
    const char c = staves[i];
    if (c == '(' || c == ')') {
      if (c == ')' && found) return group;
      in_group = c == '(';
      group.clear();
      i++;
      continue;
    }
    if (is_staves_mark(c)) {
      i++;
      continue;
    }
    const size_t start = i;
    while (i < staves.size() && !is_staves_mark(staves[i])) i++;
    const std::string_view name = staves.substr(start, i - start);
    if (in_group) group.push_back(name);
    if (name == voice) {
      found = true;
      if (!in_group) return {voice};
    }
  }
  return found ? group : std::vector<std::string_view>{voice};
}

// Every voice named in a %%staves value.
std::vector<std::string_view> names_in(std::string_view staves) {
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i < staves.size()) {
    if (is_staves_mark(staves[i])) {
      i++;
      continue;
    }
    const size_t start = i;
    while (i < staves.size() && !is_staves_mark(staves[i])) i++;
    names.push_back(staves.substr(start, i - start));
  }
  return names;
}

}  // namespace

void TuneSurvey::survey(const TuneHeader& header, const std::vector<std::string>& lines, bool incomplete) {
  m_voices.clear();
  m_staves = header.staves;
  m_keep_whole = header.parts || incomplete;
  m_last_music = -1;
  m_last_aligned = -1;
  Voice* voice = enter("");
  bool in_text = false;
  std::string text;
  std::string comment;
  for (size_t n = 0; n < lines.size(); n++) {
    const std::string& line = lines[n];
    // Text blocks are prose, not music.
    if (in_text || starts_with(line, "%%begintext")) {
      in_text = !starts_with(line, "%%endtext");
      continue;
    }
    text = line;
    remove_comments(text, comment);
    std::string_view staves;
    if (staves_value(comment, staves)) m_staves.emplace_back(staves);
    if (voice == nullptr) continue;
    read_line(text, n, voice);
  }
  // Beyond the voices told apart, nothing is known of the rest.
  if (voice == nullptr) m_keep_whole = true;
}

// Follows one line: the voice it is in, its notes, bar lines and "&" sections. The voice becomes
// null when there are more voices than are told apart.
void TuneSurvey::read_line(std::string_view t, size_t line, Voice*& voice) {
  if (is_field_line(t)) {
    if (t[0] == 'V') voice = enter(voice_name(field_value(t)));
    if (t[0] == 'w' || t[0] == 's') m_last_aligned = static_cast<long long>(line);
    return;
  }
  size_t i = 0;
  while (i < t.size() && voice != nullptr) {
    if (starts_bar(t, i)) {
      const size_t end = bar_token_end(t, i);
      bar(t.substr(i, end - i), *voice);
      i = end;
      continue;
    }
    size_t end = skip_inline_field(t, i);
    if (end != i) {
      if (t[i + 1] == 'V') voice = enter(voice_name(field_value(t.substr(i + 1, end - i - 1))));
      i = end;
      continue;
    }
    end = skip_decoration(t, skip_annotation(t, i));
    if (end != i) {
      i = end;
      continue;
    }
    if (is_note_or_rest(t[i])) m_last_music = static_cast<long long>(line);
    i++;
  }
}

// A bar token of the voice: "&" opens another section of its bar; repeat signs are followed as
// abc2midi follows them. A ":|" with no repeat open makes abc2midi guess where the repeat began,
// and it guesses otherwise once the tune holds overlays: such a tune keeps its chords whole.
void TuneSurvey::bar(std::string_view token, Voice& voice) {
  if (token == "&") {
    voice.bar_overlays++;
    voice.overlays = std::max(voice.overlays, voice.bar_overlays);
    return;
  }
  voice.bar_overlays = 0;
  const bool closes = token[0] == ':' || token.find("::") != std::string_view::npos;
  // Only these open a repeat for certain (":|:" does not, to abc2midi).
  const bool opens = token == "|:" || token == "::";
  if (closes && !voice.repeat_open) m_keep_whole = true;
  if (closes) voice.repeat_open = false;
  if (opens) voice.repeat_open = true;
}

TuneSurvey::Voice* TuneSurvey::enter(std::string_view name) {
  if (Voice* known = find(name)) return known;
  if (m_voices.size() >= k_max_voices) return nullptr;
  m_voices.push_back(Voice{std::string(name)});
  return &m_voices.back();
}

TuneSurvey::Voice* TuneSurvey::find(std::string_view name) {
  for (Voice& v : m_voices)
    if (v.name == name) return &v;
  return nullptr;
}

const TuneSurvey::Voice* TuneSurvey::find(std::string_view name) const {
  for (const Voice& v : m_voices)
    if (v.name == name) return &v;
  return nullptr;
}

bool TuneSurvey::ends_music(size_t line) const {
  const auto n = static_cast<long long>(line);
  return n == m_last_music && m_last_aligned < n;
}

// A staff of its own: the voice, its own "&" sections and what is left for the chords.
int TuneSurvey::alone_budget(std::string_view voice) const {
  const Voice* v = find(voice);
  return k_voices_per_staff - 1 - (v != nullptr ? v->overlays : 0);
}

// The share of one voice on the staff it has in a %%staves value: the room the staff's voices and
// their own "&" sections leave, divided equally among those voices.
int TuneSurvey::staff_budget(std::string_view staves, std::string_view voice) const {
  const std::vector<std::string_view> staff = staff_of(staves, voice);
  if (staff.size() <= 1) return alone_budget(voice);
  int used = 0;
  for (std::string_view name : staff) {
    const Voice* v = find(name);
    used += 1 + (v != nullptr ? v->overlays : 0);
  }
  return (k_voices_per_staff - used) / static_cast<int>(staff.size());
}

int TuneSurvey::overlay_budget(std::string_view voice) const {
  int budget = alone_budget(voice);
  for (const std::string& staves : m_staves) {
    budget = std::min(budget, staff_budget(staves, voice));
    // Music before the first V: field may stand in any voice of the score.
    if (!voice.empty()) continue;
    for (std::string_view name : names_in(staves)) budget = std::min(budget, staff_budget(staves, name));
  }
  return std::max(budget, 0);
}

}  // namespace tnv::bv
