#include "brevolt/survey.h"

#include <algorithm>

#include "abc/abctext.h"
#include "brevolt/scanhelp.h"

namespace tnv::bv {

namespace {

constexpr size_t k_none = static_cast<size_t>(-1);

bool has_note_or_rest(std::string_view text) {
  for (const char c : text)
    if (has_class(c, k_note_or_rest)) return true;
  return false;
}

bool is_staves_mark(char c) {
  return is_space(c) || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|' ||
         c == '*';
}

// The staves of a %%staves or %%score value, each with the voices it holds: the voices inside one
// pair of parentheses share a staff, every other voice has one of its own.
std::vector<std::vector<std::string_view>> staves_of(std::string_view value) {
  std::vector<std::vector<std::string_view>> staves;
  bool shared = false;
  size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if (c == '(') staves.emplace_back();
    if (c == '(' || c == ')') shared = c == '(';
    if (is_staves_mark(c)) {
      i++;
      continue;
    }
    const size_t start = i;
    while (i < value.size() && !is_staves_mark(value[i])) i++;
    if (!shared) staves.emplace_back();
    staves.back().push_back(value.substr(start, i - start));
  }
  return staves;
}

}  // namespace

void TuneSurvey::survey(const TuneHeader& header, const BodyLines& lines, bool incomplete) {
  m_voices.clear();
  m_keep_whole = header.parts || incomplete;
  m_last_music = -1;
  m_last_aligned = -1;
  m_bars.clear();
  m_record_bars = !incomplete;
  std::vector<std::string> staves = header.staves;
  size_t voice = enter("");
  bool in_text = false;
  for (size_t n = 0; n < lines.size() && voice != k_none; n++) {
    const std::string_view line = lines[n];
    // Text blocks are prose, not music.
    if (in_text || line.starts_with("%%begintext")) {
      in_text = !line.starts_with("%%endtext");
      continue;
    }
    const size_t cut = comment_start(line);
    std::string_view value;
    if (staves_value(line.substr(cut), value)) staves.emplace_back(value);
    read_line(line.substr(0, cut), n, voice);
  }
  // Beyond the voices told apart, nothing is known of the rest.
  if (voice == k_none) m_keep_whole = true;
  // The lines of a tune surveyed in part are not all counted from its first body line.
  if (incomplete) {
    m_bars.clear();
  }
  share_staves(staves);
}

// Follows one line: the voice it is in, its notes, bar lines and "&" sections, its bars and chords.
// The voice becomes none when there are more voices than are told apart.
void TuneSurvey::read_line(std::string_view t, size_t line, size_t& voice) {
  if (is_field_line(t)) {
    if (t[0] == 'V') voice = enter(voice_name(field_value(t)));
    if (t[0] == 'w' || t[0] == 's') m_last_aligned = static_cast<long long>(line);
    return;
  }
  const auto here = static_cast<long long>(line);
  // The bar that goes on: where it started, and whether its text lets its chords be split so far.
  size_t bar_start = 0;
  bool split = true;
  size_t i = 0;
  while (i < t.size() && voice != k_none) {
    // Text up to what may start a bar line, a field, an annotation, a decoration, a chord or a
    // rest of whole bars: a note or rest in it makes the line one of music.
    const size_t start = i;
    i = find_class<k_span_start | k_bar_rest>(t, i);
    if (m_last_music != here && has_note_or_rest(t.substr(start, i - start))) m_last_music = here;
    if (i == t.size()) break;
    if (starts_bar(t, i)) {
      const size_t end = bar_token_end(t, i);
      bar(t.substr(i, end - i), m_voices[voice]);
      add_bar(line, bar_start, split ? BarText::split : BarText::whole);
      bar_start = end;
      split = true;
      i = end;
      continue;
    }
    size_t end = skip_inline_field(t, i);
    if (end != i) {
      const char field = t[i + 1];
      if (field == 'V' || field == 'L' || field == 'M') split = false;
      // Another voice goes on with a bar of its own.
      if (field == 'V') {
        voice = enter(voice_name(field_value(t.substr(i + 1, end - i - 1))));
        add_bar(line, bar_start, BarText::whole);
        bar_start = end;
        split = true;
      }
      i = end;
      continue;
    }
    if (t[i] == 'X' || t[i] == 'Z') {
      split = false;
      i++;
      continue;
    }
    if (t[i] == '[') {
      // A chord is passed over whole, its notes make the line one of music; a "[" that opens no
      // chord is a character like any other.
      const size_t chord = chord_end(t, i);
      if (chord != 0) {
        m_last_music = here;
        i = chord;
      } else {
        split = false;
        i++;
      }
      continue;
    }
    // An annotation or decoration is passed over; a lone "!" or "+" is a character like any other.
    end = skip_decoration(t, skip_annotation(t, i));
    i = end != i ? end : i + 1;
  }
  if (voice != k_none) add_bar(line, bar_start, split ? BarText::split_at_music_end : BarText::whole);
}

// Records where a bar starts. The lines and their lengths of a body surveyed whole fit in 32 bits: it is
// held in memory.
void TuneSurvey::add_bar(size_t line, size_t at, BarText text) {
  if (m_record_bars) m_bars.push_back({static_cast<uint32_t>(line), static_cast<uint32_t>(at), text});
}

// A bar token of the voice: "&" opens another section of its bar; repeat signs are followed as
// abc2midi follows them. A ":|" with no repeat open makes abc2midi guess where the repeat began,
// and it guesses otherwise once the tune holds overlays: such a tune keeps its chords whole.
void TuneSurvey::bar(std::string_view token, Voice& voice) {
  if (token == "&") {
    // Counted as far as a staff holds voices: beyond, there is no room either way.
    voice.bar_overlays = std::min(voice.bar_overlays + 1, k_voices_per_staff);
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

// Each voice's budget of overlays. A staff holds k_voices_per_staff voices; its own voices and
// their "&" sections take their places, and what is left is shared equally among its voices (the
// chords of one may stand in the same bar as those of another). The budget of a voice is its
// smallest share under every staff layout of the tune; music before the first V: field may stand
// in any voice, so the unnamed voice gets the smallest share of all.
void TuneSurvey::share_staves(const std::vector<std::string>& staves) {
  int smallest = k_voices_per_staff;
  for (Voice& v : m_voices) v.budget = k_voices_per_staff - 1 - v.overlays;
  const auto places = static_cast<size_t>(k_voices_per_staff);
  for (const std::string& value : staves) {
    for (const std::vector<std::string_view>& staff : staves_of(value)) {
      if (staff.empty()) continue;
      size_t used = 0;
      for (std::string_view name : staff) {
        const size_t v = find(name);
        used = std::min(used + 1 + static_cast<size_t>(v != k_none ? m_voices[v].overlays : 0), places);
      }
      const int share = static_cast<int>((places - used) / staff.size());
      smallest = std::min(smallest, share);
      for (std::string_view name : staff) {
        const size_t v = find(name);
        if (v != k_none) m_voices[v].budget = std::min(m_voices[v].budget, share);
      }
    }
  }
  Voice& unnamed = m_voices.front();
  unnamed.budget = std::min(unnamed.budget, smallest);
  for (Voice& v : m_voices) v.budget = std::max(v.budget, 0);
}

size_t TuneSurvey::enter(std::string_view name) {
  const size_t known = find(name);
  if (known != k_none) return known;
  if (m_voices.size() >= k_max_voices) return k_none;
  m_voices.push_back(Voice{std::string(name)});
  return m_voices.size() - 1;
}

size_t TuneSurvey::find(std::string_view name) const {
  for (size_t v = 0; v < m_voices.size(); v++)
    if (m_voices[v].name == name) return v;
  return k_none;
}

bool TuneSurvey::ends_music(size_t line) const {
  const auto n = static_cast<long long>(line);
  return n == m_last_music && m_last_aligned < n;
}

int TuneSurvey::overlay_budget(std::string_view voice) const {
  const size_t v = find(voice);
  return v != k_none ? m_voices[v].budget : 0;
}

}  // namespace tnv::bv
