#include "preprocess/chordchannels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "abc/abctext.h"
#include "common/fatal.h"

namespace tnv {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A field line of the body: a letter and a colon.
bool field_line_text(std::string_view t) {
  return t.size() >= 2 && t[1] == ':' && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
}

// Whether a voice has music since its last bar line after text t of it (open before it).
bool music_after_bar(std::string_view t, bool open) {
  // Read back from the end (a search for a set of characters calls memchr for each one).
  for (size_t k = t.size(); k-- > 0;) {
    if (t[k] == '|' || t[k] == '&') {
      t = t.substr(k + 1);
      open = false;
      break;
    }
  }
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i] == '"' || t[i] == '!') {
      const size_t close = t.find(t[i], i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (is_note_or_rest(t[i])) {
      return true;
    }
  }
  return open;
}

bool blank_line(std::string_view t) { return std::all_of(t.begin(), t.end(), is_blank); }

// The first word of a field's value: the name of a voice.
std::string_view first_word(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && is_blank(value[i])) i++;
  size_t end = i;
  while (end < value.size() && !is_blank(value[end]) && value[end] != ']' && value[end] != '%') end++;
  return value.substr(i, end - i);
}

size_t skip_to(std::string_view t, size_t i, char c) {
  const size_t end = t.find(c, i + 1);
  return end == std::string_view::npos ? t.size() : end + 1;
}

// The bend a note asks of abc2midi: the fraction of its accidental (0/1 for a whole accidental or
// none). Equal fractions ask for the same bend, in any terms.
// No member initialisers: a chord's table of them is filled as its notes are read.
struct Bend {
  long num;
  long den;
  bool operator==(const Bend& o) const { return num * o.den == o.num * den; }
  double cents() const { return 100.0 * static_cast<double>(num) / static_cast<double>(den); }
};

// Reads the digits at p into value (0 for none), which saturates at 2^30; where they end. The
// text read ends in a character other than a digit (the "]" of a chord), so no bound is needed.
const char* read_count(const char* p, long& value) {
  // One test for a digit: any other character falls outside 0..9 unsigned.
  const auto digit = [](char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
  };
  // Nine digits stay below 2^30: only a longer run is read again, saturating.
  const char* const start = p;
  unsigned long exact = 0;
  for (unsigned d = digit(*p); d <= 9; d = digit(*++p)) exact = exact * 10 + d;
  long v = static_cast<long>(exact);
  if (p - start > 9) {
    v = 0;
    for (const char* q = start; q < p; q++) v = std::min(v * 10 + static_cast<long>(digit(*q)), 1L << 30);
  }
  value = v;
  return p;
}

// Reads an accidental at p into bend; where it ends. The text read ends in the "]" of a chord,
// which stops every run of characters read here.
const char* read_bend(const char* p, Bend& bend) {
  bend.num = 0;
  bend.den = 1;
  const char* const start = p;
  while (*p == '^' || *p == '_' || *p == '=') p++;
  if (p == start || (!is_digit(*p) && *p != '/')) return p;
  const char* const digits_at = p;
  long num = 0;
  p = read_count(p, num);
  const bool digits = p > digits_at;
  long den = 1;
  if (*p == '/') {
    den = 0;
    p = read_count(p + 1, den);
    if (den == 0) den = 2;
  }
  if (!digits) num = 1;
  bend.num = *start == '_' ? -num : num;
  bend.den = den;
  return p;
}

}  // namespace

// The index-th chord of the line (index never below the one asked before), or empty.
std::string_view AbpChords::at(int index) {
  while (m_index <= index) {
    m_last = next();
    if (m_last.empty()) return {};
    m_index++;
  }
  return m_index == index + 1 ? m_last : std::string_view();
}

std::string_view AbpChords::next() {
  const std::string_view abp = m_abp;
  for (size_t i = abp.find("[[", m_pos); i != std::string_view::npos; i = abp.find("[[", i + 1)) {
    int depth = 0;
    size_t end = i;
    for (; end < abp.size(); end++) {
      if (abp[end] == '[') depth++;
      if (abp[end] == ']' && --depth == 0) break;
    }
    if (end == abp.size()) break;
    end = skip_length(abp, end + 1);
    if (end < abp.size() && abp[end] == '-') end++;
    m_pos = end;
    return abp.substr(i, end - i);
  }
  m_pos = abp.size();
  return {};
}

void ChordChannels::start_tune() {
  m_voices.clear();
  m_voices.push_back(Voice());
  m_voice = 0;
  m_gchords = false;
  m_free = k_channels;
}

size_t ChordChannels::voice_of(std::string_view name) {
  for (size_t v = 0; v < m_voices.size(); v++)
    if (m_voices[v].name == name) return v;
  m_voices.emplace_back();
  m_voices.back().name = name;
  return m_voices.size() - 1;
}

void ChordChannels::switch_voice(std::string_view value) { m_voice = voice_of(first_word(value)); }

// The current voice's text starts at in the held text (at a line start when line).
void ChordChannels::voice_starts(size_t at, bool line) {
  Voice& v = m_voices[m_voice];
  if (v.first_at != std::string::npos) return;
  v.first_at = at;
  v.first_line = line;
}

// A "%%MIDI channel 10" line makes the current voice percussion, whose notes are not bent.
bool ChordChannels::midi_channel(std::string_view t) {
  if (!t.starts_with("%%MIDI")) return false;
  size_t i = 6;
  while (i < t.size() && is_blank(t[i])) i++;
  if (t.substr(i, 7) == "program") {
    // The voice's instrument, which its overlays are given too (abc2midi gives them none).
    size_t from = i + 7;
    while (from < t.size() && is_blank(t[from])) from++;
    size_t to = from;
    while (to < t.size() && is_digit(t[to])) to++;
    size_t rest = to;
    while (rest < t.size() && is_blank(t[rest])) rest++;
    Voice& v = m_voices[m_voice];
    if (to > from && (rest == t.size() || t[rest] == '%')) {
      v.program.assign(t.substr(from, to - from));
      v.programmed = 0;
    }
    return true;
  }
  if (t.substr(i, 7) != "channel") return true;
  i += 7;
  while (i < t.size() && is_blank(t[i])) i++;
  if (t.substr(i, 2) == "10" && (i + 2 == t.size() || !is_digit(t[i + 2])))
    m_voices[m_voice].percussion = true;
  return true;
}

bool ChordChannels::line(std::string_view text, long line, std::string_view abp, std::string& out) {
  if (!m_body) {
    if (text.starts_with("X:")) {
      start_tune();
      m_header = true;
    } else if (m_header && text.starts_with("V:")) {
      switch_voice(text.substr(2));
    } else if (m_header && text.starts_with("K:")) {
      m_header = false;
      m_body = true;
      m_voice = 0;
      m_from_body = true;
      m_body_at = 0;
    } else if (m_header) {
      midi_channel(text);
    }
    return true;
  }
  if (blank_line(text)) {
    flush(out);
    m_body = false;
    return true;
  }
  if (m_held.empty()) {
    m_held_voice = m_voice;
    for (Voice& v : m_voices) v.held_open = v.bar_open;
  }
  const size_t needy = m_needy.size();
  scan(text, line);
  // The body is held to its end: the directives go where each voice starts. The abp line is kept
  // for the warning, where it holds a chord of two bends.
  m_held.push_back(m_text.size());
  m_text.append(text);
  m_text.push_back('\n');
  m_abp_held.push_back(m_abp.size());
  if (m_needy.size() > needy) m_abp.append(abp);
  if (m_text.size() > k_max_held) flush(out);
  return false;
}

// Follows the voices, ties and chords of one line of a tune body: its "[" and its annotations
// (which may hold a "[", and whose guitar chords abc2midi accompanies) up to its comment.
void ChordChannels::scan(std::string_view t, long line) {
  if (field_line_text(t)) {
    if (t[0] == 'V') {
      switch_voice(t.substr(2));
      voice_starts(m_text.size() + t.size() + 1, true);
    }
    return;
  }
  if (t.starts_with("%")) {
    // A voice starts past the directive lines and comments right after its V: line.
    Voice& v = m_voices[m_voice];
    if (v.first_line && v.first_at == m_text.size()) v.first_at += t.size() + 1;
    if (m_from_body && m_body_at == m_text.size()) m_body_at += t.size() + 1;
    midi_channel(t);
    return;
  }
  size_t end = t.find('%');
  while (end != std::string_view::npos && end > 0 && t[end - 1] == '\\') end = t.find('%', end + 1);
  t = t.substr(0, std::min(end, t.size()));
  // A line that begins with an inline voice field is that voice's music, not the one's before.
  size_t lead = 0;
  while (lead < t.size() && is_blank(t[lead])) lead++;
  if (lead < t.size() && t.substr(lead, 3) != "[V:") m_voices[m_voice].music = true;
  m_from = 0;
  int chords = 0;
  size_t quote = t.find('"');
  const bool grace = t.find('{') != std::string_view::npos;
  size_t i = 0;
  for (size_t open = t.find('['); open != std::string_view::npos; open = t.find('[', i)) {
    // The annotations before it are passed; one that holds it takes it along.
    bool annotated = false;
    while (quote < open) {
      if (quote + 1 < t.size() && std::string_view("^_<>@").find(t[quote + 1]) == std::string_view::npos)
        m_gchords = true;
      const size_t close = t.find('"', quote + 1);
      if (close == std::string_view::npos) {
        quote = close;
        annotated = true;
        break;
      }
      quote = t.find('"', close + 1);
      if (close > open) {
        annotated = true;
        i = close + 1;
        break;
      }
    }
    if (annotated) {
      if (quote == std::string_view::npos && i <= open) break;
      continue;
    }
    // A repeat ending ("[1") or the bar "[|" opens no chord.
    if (starts_bar(t, open)) {
      i = open + 1;
      continue;
    }
    if (open + 2 < t.size() && t[open + 2] == ':' &&
        ((t[open + 1] >= 'A' && t[open + 1] <= 'Z') || (t[open + 1] >= 'a' && t[open + 1] <= 'z'))) {
      // An inline field; a voice field changes the voice.
      i = skip_to(t, open, ']');
      if (t[open + 1] == 'V') {
        m_voices[m_voice].tie_open = tie_before(t, open);
        m_voices[m_voice].bar_open =
            music_after_bar(t.substr(m_from, open - m_from), m_voices[m_voice].bar_open);
        switch_voice(t.substr(open + 3));
        voice_starts(m_text.size() + i, false);
        m_voices[m_voice].music = true;
        m_from = i;
      }
      continue;
    }
    // A chord of grace notes stays as it is.
    if (grace) {
      const size_t brace = t.rfind('{', open);
      if (brace != std::string_view::npos &&
          (t.rfind('}', open) == std::string_view::npos || t.rfind('}', open) < brace)) {
        i = open + 1;
        continue;
      }
    }
    i = chord(t, open, line, chords++);
  }
  for (; !m_gchords && quote != std::string_view::npos; quote = t.find('"', t.find('"', quote + 1) + 1)) {
    if (quote + 1 < t.size() && std::string_view("^_<>@").find(t[quote + 1]) == std::string_view::npos)
      m_gchords = true;
    if (t.find('"', quote + 1) == std::string_view::npos) break;
  }
  m_voices[m_voice].tie_open = tie_before(t, t.size());
  m_voices[m_voice].bar_open = music_after_bar(t.substr(m_from), m_voices[m_voice].bar_open);
}

// True when a tie stands right before i, after the last note or chord of the voice: blanks and bar
// lines may stand between, and a tie of the notes of a chord stands before its "]". Before the
// voice's first music on the line, its tie from before.
bool ChordChannels::tie_before(std::string_view t, size_t i) const {
  while (i > m_from && (is_blank(t[i - 1]) || t[i - 1] == '|' || t[i - 1] == ':')) i--;
  if (i == m_from) return m_voices[m_voice].tie_open;
  if (t[i - 1] == ']') {
    i--;
    while (i > m_from && (is_digit(t[i - 1]) || t[i - 1] == '/')) i--;
  }
  return i > m_from && t[i - 1] == '-';
}

// A "[" that opens a chord (or nothing): its notes are read; a chord whose notes ask for more than
// one bend is remembered. Where it ends.
size_t ChordChannels::chord(std::string_view t, size_t i, long line, int index) {
  const size_t close = t.find(']', i);
  if (close == std::string_view::npos) return i + 1;
  std::array<Bend, 32> bends;
  size_t count = 0;
  bool tie = false;
  // The chord's "]" ends every run of characters read in it: its notes are read without bounds.
  const char* const stop = t.data() + close;
  for (const char* k = t.data() + i + 1; k < stop;) {
    Bend bend;
    const char* end = read_bend(k, bend);
    if (is_note_letter(*end)) {
      end++;
      while (*end == '\'' || *end == ',') end++;
      while (is_length_char(*end)) end++;
      if (*end == '-') tie = true;
      if (count < bends.size()) bends[count++] = bend;
    }
    k = std::max(end, k + 1);
  }
  size_t end = skip_length(t, close + 1);
  if (end < t.size() && t[end] == '-') tie = true;
  if (count == 0) return i + 1;
  Voice& v = m_voices[m_voice];
  if (v.percussion) return end;
  bool distinct = false;
  for (size_t k = 1; k < count; k++) distinct |= !(bends[k] == bends[0]);
  if (!distinct) return end;
  const bool tied = tie || tie_before(t, i);
  // On one channel every note sounds with the bend written last.
  int off = 0;
  double cents = 0;
  for (size_t k = 0; k < count; k++) {
    if (bends[k] == bends[count - 1]) continue;
    off++;
    cents = std::max(cents, std::abs(bends[k].cents() - bends[count - 1].cents()));
  }
  const int notes = static_cast<int>(count);
  m_needy.push_back(Needy{m_held.size(), i, m_voice, notes, off, cents, tied, line, index});
  v.wanted = std::max(v.wanted, notes - 1);
  int& wanted = tied ? v.wanted_tied : v.wanted_untied;
  wanted = std::max(wanted, notes - 1);
  v.tied |= tied;
  return end;
}

// Gives chord channels to the voices that want them, in the order their first such chord comes,
// while channels are left: a voice with a tied chord takes overlay channels, any other asks for
// chord channels. Each chord's verdict: 0 served, 1 no channels left, 2 served if overlays can
// rebuild it. The positions in m_text where the directives go, with their text, in the order of
// the text.
std::vector<std::pair<size_t, std::string>> ChordChannels::plan(std::vector<char>& verdicts) {
  int used = m_gchords ? k_accompaniment : 0;
  for (const Voice& v : m_voices) used += (v.music ? 1 : 0) + v.given + v.layers;
  m_free = k_channels - used;
  std::vector<std::pair<size_t, std::string>> inserts;
  // The directive for voice v, whose first such chord is n.
  const auto ask = [&](const Voice& v, const Needy& n) {
    const std::string line = format("%%%%MIDI makechordchannels %d\n", v.given);
    if (v.first_at != std::string::npos)
      inserts.emplace_back(v.first_at,
                           v.first_line ? line : format("[I:MIDI=makechordchannels %d]", v.given));
    else if (n.voice == 0 && m_from_body)
      inserts.emplace_back(m_body_at, line);
    else
      inserts.emplace_back(m_held[n.held] + n.at, format("[I:MIDI=makechordchannels %d]", v.given));
  };
  // First each voice gets the fewest channels that serve it: a voice with tied chords has all its
  // bars written as overlays (abc2midi makes an overlay voice, and channel, for each layer a voice
  // has not had yet), any other asks for chord channels.
  std::vector<int> layers_before(m_voices.size());
  for (size_t k = 0; k < m_voices.size(); k++) layers_before[k] = m_voices[k].layers;
  for (const Needy& n : m_needy) {
    Voice& v = m_voices[n.voice];
    if (v.denied || v.split) continue;
    if (v.tied) {
      const int layers = std::max(v.layers, v.wanted);
      if (layers - v.layers > m_free) {
        v.denied = true;
        continue;
      }
      m_free -= layers - v.layers;
      v.layers = layers;
      v.split = true;
      v.split_all = true;
      continue;
    }
    if (v.wanted <= v.given) continue;
    // Asked again, abc2midi takes new channels for the voice: the count it asks for, in full.
    if (v.wanted > m_free) {
      v.denied = true;
      continue;
    }
    m_free -= v.wanted;
    v.given = v.wanted;
    ask(v, n);
  }
  // Then, with the channels left, a voice with tied chords gives its other chords chord channels
  // and writes only the bars of its tied chords as overlays, which is less text to take apart.
  for (const Needy& n : m_needy) {
    Voice& v = m_voices[n.voice];
    // Without other chords of two bends, only the bars of the tied ones need overlays.
    if (v.split_all && v.wanted_untied == 0) v.split_all = false;
    if (!v.split_all || v.given > 0) continue;
    const int layers = std::max(layers_before[n.voice], v.wanted_tied);
    const int more = layers + v.wanted_untied - v.layers;
    if (more > m_free) continue;
    m_free -= more;
    v.layers = layers;
    v.given = v.wanted_untied;
    v.split_all = false;
    ask(v, n);
  }
  std::stable_sort(inserts.begin(), inserts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  verdicts.assign(m_needy.size(), 0);
  for (size_t k = 0; k < m_needy.size(); k++) {
    const Needy& n = m_needy[k];
    const Voice& v = m_voices[n.voice];
    if (v.split && (v.split_all || n.tied))
      verdicts[k] = v.layers < n.notes - 1 ? 1 : 2;
    else if (v.given < n.notes - 1)
      verdicts[k] = 1;
  }
  return inserts;
}

void ChordChannels::report_off(const Needy& n, bool whole) {
  ChordOffPitch c;
  c.file = m_file;
  c.line = n.line;
  const size_t from = m_abp_held[n.held];
  const size_t to = n.held + 1 < m_abp_held.size() ? m_abp_held[n.held + 1] : m_abp.size();
  // The chords of one line are reported in order: its abp line is read on from the last one.
  if (n.held != m_abp_line || n.index + 1 < m_abp_chords.asked()) {
    m_abp_line = n.held;
    m_abp_chords.start(std::string_view(m_abp).substr(from, to - from));
  }
  c.written = std::string(m_abp_chords.at(n.index));
  if (c.written.empty()) {
    // Not a chord of references in the abp file: the chord as written for MIDI.
    const std::string_view t = std::string_view(m_text).substr(m_held[n.held]);
    const size_t end = skip_length(t, t.find(']', n.at) + 1);
    c.written = std::string(t.substr(n.at, end - n.at));
  }
  c.notes = n.notes;
  c.off = n.off;
  c.cents = n.cents;
  c.whole = whole;
  m_warning.add(c);
}

void ChordChannels::flush(std::string& out) {
  if (!m_needy.empty()) {
    std::vector<char> verdicts;
    const std::vector<std::pair<size_t, std::string>> inserts = plan(verdicts);
    if (std::any_of(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.split; })) {
      write_split(inserts, verdicts, out);
    } else {
      size_t from = 0;
      for (const auto& [at, field] : inserts) {
        out.append(m_text, from, at - from);
        out.append(field);
        from = at;
      }
      out.append(m_text, from);
    }
    for (size_t k = 0; k < m_needy.size(); k++)
      if (verdicts[k] != 0) report_off(m_needy[k], verdicts[k] == 2);
  } else {
    out.append(m_text);
  }
  for (Voice& v : m_voices) {
    v.tied = false;
    v.split = false;
    v.split_all = false;
    v.first_at = std::string::npos;
  }
  m_from_body = false;
  m_text.clear();
  m_held.clear();
  m_abp.clear();
  m_abp_held.clear();
  m_abp_line = std::string::npos;
  m_needy.clear();
}

// Writes the held lines with the chords of the voices that split them taken apart, the directives
// put in the others. A chord left whole in a voice that splits keeps verdict 2; one taken apart
// is served.
void ChordChannels::write_split(const std::vector<std::pair<size_t, std::string>>& inserts,
                                std::vector<char>& verdicts, std::string& out) {
  m_splitter.reset();
  m_splitter.carry_ties(true);
  size_t voice = m_held_voice;
  for (Voice& v : m_voices) v.bar_open = v.held_open;
  size_t insert = 0;
  size_t needy = 0;
  for (size_t l = 0; l < m_held.size(); l++) {
    const size_t from = m_held[l];
    const size_t to = l + 1 < m_held.size() ? m_held[l + 1] : m_text.size();
    size_t last = insert;
    while (last < inserts.size() && inserts[last].first < to) last++;
    const std::span<const std::pair<size_t, std::string>> here(inserts.data() + insert, last - insert);
    insert = last;
    m_overlaid_at.clear();
    for (size_t k = needy; k < m_needy.size() && m_needy[k].held == l; k++)
      if (m_needy[k].tied || m_voices[m_needy[k].voice].split_all) m_overlaid_at.push_back(m_needy[k].at);
    split_line(std::string_view(m_text).substr(from, to - from - 1), voice, here, out);
    out.push_back('\n');
    for (; needy < m_needy.size() && m_needy[needy].held == l; needy++)
      if (verdicts[needy] == 2 &&
          std::find(m_split_at.begin(), m_split_at.end(), m_needy[needy].at) != m_split_at.end())
        verdicts[needy] = 0;
  }
}

namespace {

// Where the bar (or "&" section) that goes on at i ends on the line: at a bar token, an inline
// voice field or the end. Overlays can rebuild it only when it ends at a bar token, with no other
// inline field and no rest of whole bars in it.
// The characters at which segment_end looks twice.
constexpr std::array<bool, 256> make_segment_marks() {
  std::array<bool, 256> marks{};
  for (const char c : std::string_view("\"!+|&:[XZ")) marks[static_cast<unsigned char>(c)] = true;
  return marks;
}
constexpr std::array<bool, 256> k_segment_marks = make_segment_marks();

size_t segment_end(std::string_view t, size_t i, size_t end, bool& may_split) {
  may_split = true;
  while (i < end) {
    // Four characters at a time while four are left, then the one found.
    // The four tests are or-ed as integers, with no branch between them.
    const auto mark = [&](size_t k) {
      return static_cast<unsigned>(k_segment_marks[static_cast<unsigned char>(t[k])]);
    };
    while (end - i >= 4 && (mark(i) | mark(i + 1) | mark(i + 2) | mark(i + 3)) == 0) i += 4;
    while (i < end && !mark(i)) i++;
    if (i >= end) break;
    const char c = t[i];
    if (c == '"') {
      i = skip_annotation(t, i);
      continue;
    }
    if (c == '!' || c == '+') {
      const size_t next = skip_decoration(t, i);
      i = next != i ? next : i + 1;
      continue;
    }
    if (starts_bar(t, i)) return i;
    if (c == '[') {
      const size_t field = skip_inline_field(t, i);
      if (field != i) {
        may_split = false;
        if (t[i + 1] == 'V') return i;
        i = field;
        continue;
      }
      // A "[" that opens no chord is found as the bar is taken apart.
      i++;
      continue;
    }
    if (c == 'X' || c == 'Z') may_split = false;
    i++;
  }
  may_split = false;
  return std::min(i, end);
}

// A chord written with blanks between its notes, "[c/2 e/2 ]", or with each note tied, "[E-c-]2",
// is written in the same room as "[c/2e/2]" and blanks, or "[Ec]2-" and blanks: a tie after a
// chord ties each of its notes, and the splitter carries that one into the overlays.
void compact_chords(std::string& t) {
  std::string chord;
  for (size_t i = t.find('['); i != std::string::npos; i = t.find('[', i + 1)) {
    if (starts_bar(t, i) || skip_inline_field(t, i) != i) continue;
    // Nearly every chord has neither: it is passed at once.
    const size_t close = t.find(']', i);
    if (close == std::string::npos) break;
    const std::string_view inside = std::string_view(t).substr(i + 1, close - i - 1);
    const bool either =
        inside.find('-') != std::string_view::npos || inside.find(' ') != std::string_view::npos;
    if (!either) {
      i = close;
      continue;
    }
    size_t j = i + 1;
    int notes = 0;
    int ties = 0;
    bool blanks = false;
    // Built by appending: g++ 12's optimiser takes an assignment here for an overlapping copy.
    chord.clear();
    chord.push_back('[');
    while (j < t.size() && t[j] != ']') {
      if (t[j] == ' ') {
        blanks = true;
        j++;
        continue;
      }
      int accid = k_noaccid;
      int num = 1;
      int den = 1;
      int octave = 0;
      const size_t start = j;
      j = read_accidental(t, j, accid, num, den);
      if (j >= t.size() || !is_note_letter(t[j])) break;
      j = skip_length(t, read_octave(t, j + 1, octave));
      chord.append(t, start, j - start);
      notes++;
      if (j < t.size() && t[j] == '-') {
        ties++;
        j++;
      }
    }
    if (j >= t.size() || t[j] != ']' || notes == 0) continue;
    size_t end = skip_length(t, j + 1);
    const bool tie_after = end < t.size() && t[end] == '-';
    if (tie_after) end++;
    const bool tied = tie_after || ties == notes;
    if ((ties > 0 && !tied) || (ties == 0 && !blanks)) continue;
    chord.append(t, j, skip_length(t, j + 1) - j);
    if (tied) chord.push_back('-');
    chord.append(end - i - chord.size(), ' ');
    t.replace(i, chord.size(), chord);
  }
}

}  // namespace

// Moves past a number at p written as the splitter writes it: a digit other than 0, then at most
// five more (so that it is read whole, without saturating). Null when none stands there. The text
// read ends in the "]" of a chord.
const char* skip_written_number(const char* p) {
  if (*p < '1' || *p > '9') return nullptr;
  const char* const start = p;
  while (is_digit(*p)) p++;
  return p - start <= 6 ? p : nullptr;
}

// Reads the chord whose "[" stands at i when every note of it is written as the splitter writes it,
// as the text for MIDI writes nearly every one: "^", "^^", "_", "__" or "=", a fraction of two
// numbers (none for 1/1), the letter in the case of its octave and the rest of the octave in marks,
// then its length; blanks may stand between the notes. The places of the notes and the shape are
// those read_simple_chord reads, whose numbers are not read. False for any other chord.
bool read_written_chord(std::string_view t, size_t i, std::span<ChordNote> notes, int& count,
                        ChordShape& shape) {
  // No note holds a "]": the first one ends the chord, and every run of characters read in it
  // stops there, so that its notes are read without bounds.
  const size_t close = t.find(']', i + 1);
  if (close == std::string_view::npos) return false;
  const char* const text = t.data();
  const char* p = text + i + 1;
  size_t n = 0;
  std::string_view first;
  bool same = true;
  while (true) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == ']') break;
    if (n == notes.size()) return false;
    const char sign = *p;
    if (sign != '^' && sign != '_' && sign != '=') return false;
    p++;
    if (sign != '=' && *p == sign) p++;
    if (is_digit(*p)) {
      const char* const num = p;
      p = skip_written_number(p);
      if (p == nullptr || *p != '/') return false;
      const char* const den = p + 1;
      p = skip_written_number(den);
      if (p == nullptr) return false;
      // 1/1 is written as no fraction.
      if (den - num == 2 && *num == '1' && p - den == 1 && *den == '1') return false;
    }
    if (!is_note_letter(*p)) return false;
    const char mark = *p >= 'a' ? '\'' : ',';
    const char* const marks = ++p;
    while (*p == mark) p++;
    // Marks of the other kind, or so many that their count would saturate, are not as written.
    if (*p == '\'' || *p == ',' || p - marks > 1000) return false;
    const char* const letter_end = p;
    while (is_length_char(*p)) p++;
    ChordNote& note = notes[n];
    note.letter_end = static_cast<size_t>(letter_end - text);
    note.end = static_cast<size_t>(p - text);
    const std::string_view length(letter_end, static_cast<size_t>(p - letter_end));
    if (n == 0) first = length;
    same = same && same_short_text(length, first);
    n++;
  }
  if (n == 0) return false;
  shape.chord = true;
  shape.plain = same;
  shape.notes = static_cast<int>(n);
  shape.end = close + 1;
  count = static_cast<int>(n);
  return true;
}

// Copies t[from, to) to the line written, with the directives that go there (at their places in
// m_text, the line starting at base).
void ChordChannels::copy_with_inserts(std::string_view t, size_t from, size_t to,
                                      std::span<const std::pair<size_t, std::string>> inserts, size_t base) {
  for (const auto& [at, field] : inserts) {
    if (at < base + from || at >= base + to) continue;
    m_written.append(t.substr(from, at - base - from));
    m_written.append(field);
    from = at - base;
  }
  m_written.append(t.substr(from, to - from));
}

// One held line: in a voice that splits its chords, each bar that overlays can rebuild goes
// through the splitter; the rest is copied, with the directives that go into it. The places of the
// chords taken apart are kept in m_split_at.
void ChordChannels::split_line(std::string_view t, size_t& voice,
                               std::span<const std::pair<size_t, std::string>> inserts, std::string& out) {
  m_split_at.clear();
  m_written.clear();
  const size_t base = static_cast<size_t>(t.data() - m_text.data());
  // Directive lines go before the line, whatever its first bar becomes.
  size_t first = 0;
  for (; first < inserts.size() && inserts[first].first == base; first++)
    m_written.append(inserts[first].second);
  inserts = inserts.subspan(first);
  if (field_line_text(t) || t.starts_with("%")) {
    if (t[0] == 'V') voice = voice_of(first_word(t.substr(2)));
    copy_with_inserts(t, 0, t.size(), inserts, base);
    out.append(m_written.view());
    return;
  }
  size_t end = t.find('%');
  while (end != std::string_view::npos && end > 0 && t[end - 1] == '\\') end = t.find('%', end + 1);
  end = std::min(end, t.size());
  m_read.assign(t.substr(0, end));
  compact_chords(m_read);
  size_t i = 0;
  // In a tune with overlays abc2midi reports an error for a repeat ending that begins a line
  // ("expecting SINGLE_BAR or REP_BAR preceding PLAY_ON_REP"), though it plays it right; a bar
  // line before it, an empty bar, silences that and plays the same.
  while (i < end && is_blank(t[i])) i++;
  if (i + 1 < end && t[i] == '[' && is_digit(t[i + 1])) {
    copy_with_inserts(t, 0, i, inserts, base);
    m_written.push_back('|');
  } else {
    i = 0;
  }
  while (i < end) {
    bool may_split = false;
    const size_t next = segment_end(t, i, end, may_split);
    Voice& v = m_voices[voice];
    // Only bars with a chord that overlays serve are split: in a voice whose other chords have
    // chord channels, those of the tied chords.
    const auto overlaid = [&] {
      return std::any_of(m_overlaid_at.begin(), m_overlaid_at.end(),
                         [&](size_t at) { return at >= i && at < next; });
    };
    if (may_split && v.split && !v.bar_open && overlaid()) {
      m_splitter.switch_voice(voice);
      m_splitter.begin_segment(true, m_voices[voice].layers);
      const size_t split = m_split_at.size();
      if (split_segment(m_read, i, next)) {
        const size_t overlays = m_segment.size();
        m_splitter.bar_line(m_segment);
        write_segment(voice, overlays);
      } else {
        // A note without its accidental: the bar is copied as it stands, the splitter forgets it.
        m_split_at.resize(split);
        m_splitter.switch_voice(voice);
        copy_with_inserts(t, i, next, inserts, base);
      }
    } else {
      copy_with_inserts(t, i, next, inserts, base);
    }
    // A bar line ends the voice's bar; else it goes on if the segment has music.
    if (next >= end || !starts_bar(t, next)) v.bar_open = music_after_bar(t.substr(i, next - i), v.bar_open);
    i = next;
    if (i >= end) break;
    if (starts_bar(t, i)) {
      v.bar_open = false;
      const size_t bar = bar_token_end(t, i);
      m_written.append(t.substr(i, bar - i));
      i = bar;
    } else {
      const size_t field = skip_inline_field(t, i);
      m_written.append(t.substr(i, field - i));
      const size_t close = t[field - 1] == ']' ? field - 1 : field;
      voice = voice_of(first_word(t.substr(i + 3, close - i - 3)));
      i = field;
    }
  }
  copy_with_inserts(t, end, t.size(), inserts, base);
  out.append(m_written.view());
}

// Writes the bar taken apart, m_segment, whose overlays start at overlays: each overlay voice that
// has not had it yet is given the instrument of its voice (or of the tune), which abc2midi does not
// pass on to it.
void ChordChannels::write_segment(size_t voice, size_t overlays) {
  Voice& v = m_voices[voice];
  const std::string& program = v.program.empty() ? m_voices[0].program : v.program;
  const std::string_view text = m_segment.view();
  if (program.empty()) {
    m_written.append(text);
    return;
  }
  size_t from = 0;
  int layer = 0;
  for (size_t k = overlays; k < text.size(); k++) {
    if (text[k] != '&' || ++layer <= v.programmed) continue;
    m_written.append(text.substr(from, k + 1 - from));
    m_written.append("[I:MIDI=program ");
    m_written.append(program);
    m_written.push_back(']');
    from = k + 1;
    v.programmed = layer;
  }
  m_written.append(text.substr(from));
}

// Tells the splitter the text of a bar, t[i, end), written to m_segment: annotations and
// decorations, chords, notes and rests (each with the accidental it is written with: the text for
// MIDI writes one on every note that bends), plain text and other characters. False, part way, at
// a note without an accidental, which takes one from the key and the bar (the overlays would not
// follow them), or at a "[" that opens no chord.
bool ChordChannels::split_segment(std::string_view t, size_t i, size_t end) {
  m_segment.clear();
  while (i < end) {
    const char c = t[i];
    if (c == '"') {
      const size_t next = skip_annotation(t, i);
      m_segment.append(t.substr(i, next - i));
      i = next;
      continue;
    }
    if (c == '!' || c == '+') {
      const size_t next = skip_decoration(t, i);
      if (next != i) {
        m_splitter.decoration(t, i, next);
        m_segment.append(t.substr(i, next - i));
        i = next;
        continue;
      }
    }
    if (c == '[') {
      ChordShape shape;
      int count = 0;
      const bool written = read_written_chord(t, i, m_notes, count, shape);
      if (!written && !read_simple_chord(t, i, m_notes, count, shape)) {
        shape = read_chord(t, i);
        count = 0;
        // A "[" that opens no chord: abc2midi reads such text in its own way.
        if (!shape.chord) return false;
      }
      for (int k = 0; k < count && !written; k++)
        if (m_notes[static_cast<size_t>(k)].accid == k_noaccid) return false;
      const long split = m_splitter.chords_split();
      const size_t next = m_splitter.chord(t, i, shape, std::span(m_notes).first(static_cast<size_t>(count)),
                                           m_segment, written);
      if (m_splitter.chords_split() > split) m_split_at.push_back(i);
      if (next != i) {
        i = next;
      } else {
        m_splitter.character(t, i, m_segment);
        i++;
      }
      continue;
    }
    if (c == '=' || c == '^' || c == '_' || is_note_or_rest(c)) {
      clearabcpitch(m_pitch);
      const size_t letter = read_accidental(t, i, m_pitch.accid, m_pitch.num, m_pitch.den);
      if (letter < end && is_note_or_rest(t[letter])) {
        if (letter == i && is_note_letter(c)) return false;
        m_pitch.nominal = t[letter];
        i = m_splitter.note(t, read_octave(t, letter + 1, m_pitch.octave), m_pitch, m_segment);
        continue;
      }
    }
    if (is_plain(c)) {
      size_t next = i;
      bool timing = true;
      for (; next < end && is_plain(t[next]); next++) timing &= has_class(t[next], k_timing);
      if (next == i) next = i + 1;
      m_segment.append(t.substr(i, next - i));
      m_splitter.plain(t, i, next, timing);
      i = next;
      continue;
    }
    m_splitter.character(t, i, m_segment);
    i++;
  }
  return true;
}

void ChordWarning::add(const ChordOffPitch& c) {
  m_notes += c.off;
  m_cents = std::max(m_cents, c.cents);
  (c.whole ? m_whole : m_full) = true;
  m_chords++;
  // The same chord met again on its line is listed once, with its count.
  const bool again = m_chords > 1 && m_last.line == c.line && m_last.file == c.file &&
                     m_last.written == c.written && m_last.whole == c.whole && m_last.off == c.off &&
                     m_last.cents == c.cents;
  if (!again) {
    m_last = c;
    m_last_listed = m_listed.size() < k_listed;
    if (m_last_listed)
      m_listed.push_back(Listed{c, 1});
    else
      m_more++;
  } else if (m_last_listed) {
    m_listed.back().times++;
  }
}

std::string ChordWarning::message() const {
  if (m_chords == 0) return {};
  std::string out = format(
      "\nWARNING: %ld chord %s will sound off, by up to %.1f cents: abc2midi sounds %s on\n"
      "         one channel, with one pitch bend:\n",
      m_notes, m_notes == 1 ? "note" : "notes", m_cents, m_chords == 1 ? "this chord" : "these chords");
  for (const Listed& l : m_listed) {
    const ChordOffPitch& c = l.chord;
    out += format("%s:%ld: %s ", std::string(c.file).c_str(), c.line, c.written.c_str());
    if (l.times > 1) out += l.times == 2 ? std::string("twice, ") : format("%ld times, ", l.times);
    out += format("%d of %d notes off, by up to %.1f cents (%s)\n", c.off, c.notes, c.cents,
                  c.whole ? "overlays cannot rebuild it" : "no MIDI channels left");
  }
  if (m_more > 0) out += format("... and %zu more\n", m_more);
  if (m_whole)
    out +=
        "         Cure: a bar line after the chord on its line, notes of one length in it, no grace\n"
        "         notes before it, an accidental on each note of its bar; it is then written as voice\n"
        "         overlays.\n";
  if (m_full)
    out +=
        "         Cure: fewer voices or fewer notes in a voice's chords (a tune's voices and the\n"
        "         further notes of their chords share 15 MIDI channels).\n";
  out += "         The option splitchords: 0 keeps chords as written.\n";
  return out + "\n";
}

}  // namespace tnv
