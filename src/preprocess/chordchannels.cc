#include "preprocess/chordchannels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/fatal.h"

namespace tnv {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool is_field_line(std::string_view t) {
  return t.size() >= 2 && t[1] == ':' && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
}

bool is_blank_line(std::string_view t) { return std::all_of(t.begin(), t.end(), is_blank); }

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

size_t skip_length(std::string_view t, size_t i) {
  while (i < t.size() && (is_digit(t[i]) || t[i] == '/')) i++;
  return i;
}

// The bend a note asks of abc2midi: the fraction of its accidental (0/1 for a whole accidental or
// none). Equal fractions ask for the same bend, in any terms.
struct Bend {
  long num = 0;
  long den = 1;
  bool operator==(const Bend& o) const { return num * o.den == o.num * den; }
  double cents() const { return 100.0 * static_cast<double>(num) / static_cast<double>(den); }
};

// Reads an accidental at i into bend; where it ends.
size_t read_accidental(std::string_view t, size_t i, Bend& bend) {
  bend = Bend();
  const size_t start = i;
  while (i < t.size() && (t[i] == '^' || t[i] == '_' || t[i] == '=')) i++;
  if (i == start || i >= t.size() || (!is_digit(t[i]) && t[i] != '/')) return i;
  long num = 0;
  bool digits = false;
  for (; i < t.size() && is_digit(t[i]); i++) {
    num = std::min(num * 10 + (t[i] - '0'), 1L << 30);
    digits = true;
  }
  long den = 1;
  if (i < t.size() && t[i] == '/') {
    i++;
    den = 0;
    for (; i < t.size() && is_digit(t[i]); i++) den = std::min(den * 10 + (t[i] - '0'), 1L << 30);
    if (den == 0) den = 2;
  }
  if (!digits) num = 1;
  bend.num = t[start] == '_' ? -num : num;
  bend.den = den;
  return i;
}

// The chords of references of an abp line ("[" right after "["), one after another.
class AbpChords {
 public:
  void start(std::string_view abp) {
    m_abp = abp;
    m_pos = 0;
    m_index = 0;
  }
  // The index-th chord of the line (index never below the one asked before), or empty.
  std::string_view at(int index) {
    std::string_view found;
    while (m_index <= index) {
      found = next();
      if (found.empty()) return {};
      m_index++;
    }
    return found;
  }

 private:
  std::string_view next() {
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

  std::string_view m_abp;
  size_t m_pos = 0;
  int m_index = 0;
};

}  // namespace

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
  m_voices.push_back(Voice{std::string(name)});
  return m_voices.size() - 1;
}

void ChordChannels::switch_voice(std::string_view value) { m_voice = voice_of(first_word(value)); }

// A "%%MIDI channel 10" line makes the current voice percussion, whose notes are not bent.
bool ChordChannels::midi_channel(std::string_view t) {
  if (!t.starts_with("%%MIDI")) return false;
  size_t i = 6;
  while (i < t.size() && is_blank(t[i])) i++;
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
    } else if (m_header) {
      midi_channel(text);
    }
    return true;
  }
  if (is_blank_line(text)) {
    flush(out);
    m_body = false;
    return true;
  }
  const size_t needy = m_needy.size();
  scan(text, line);
  // Lines are held from the first that holds a chord of two bends: the directives go into it and
  // the lines after it.
  if (m_held.empty() && m_needy.size() == needy) return true;
  m_held.push_back(m_text.size());
  m_text.append(text);
  m_text.push_back('\n');
  m_abp_held.push_back(m_abp.size());
  m_abp.append(abp);
  if (m_text.size() > k_max_held) flush(out);
  return false;
}

// Follows the voices, ties and chords of one line of a tune body: its "[" and its annotations
// (which may hold a "[", and whose guitar chords abc2midi accompanies) up to its comment.
void ChordChannels::scan(std::string_view t, long line) {
  if (is_field_line(t)) {
    if (t[0] == 'V') switch_voice(t.substr(2));
    return;
  }
  if (midi_channel(t)) return;
  size_t end = t.find('%');
  while (end != std::string_view::npos && end > 0 && t[end - 1] == '\\') end = t.find('%', end + 1);
  t = t.substr(0, std::min(end, t.size()));
  if (!t.empty()) m_voices[m_voice].music = true;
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
    if (open + 2 < t.size() && t[open + 2] == ':' &&
        ((t[open + 1] >= 'A' && t[open + 1] <= 'Z') || (t[open + 1] >= 'a' && t[open + 1] <= 'z'))) {
      // An inline field; a voice field changes the voice.
      i = skip_to(t, open, ']');
      if (t[open + 1] == 'V') {
        m_voices[m_voice].tie_open = tie_before(t, open);
        switch_voice(t.substr(open + 3));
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
  for (size_t k = i + 1; k < close;) {
    Bend bend;
    size_t end = read_accidental(t, k, bend);
    if (end < close && is_letter(t[end])) {
      end++;
      while (end < close && (t[end] == '\'' || t[end] == ',')) end++;
      end = skip_length(t, end);
      if (end < close && t[end] == '-') tie = true;
      if (count < bends.size()) bends[count++] = bend;
    }
    k = std::max(end, k + 1);
  }
  size_t end = skip_length(t, close + 1);
  if (end < t.size() && t[end] == '-') tie = true;
  if (count == 0) return i + 1;
  Voice& v = m_voices[m_voice];
  if (v.percussion) return end;
  const bool tied = tie || tie_before(t, i);
  bool distinct = false;
  for (size_t k = 1; k < count; k++) distinct |= !(bends[k] == bends[0]);
  if (!distinct) return end;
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
  if (!tied) v.wanted = std::max(v.wanted, notes - 1);
  return end;
}

// Gives chord channels to the voices that want them, in the order their first such chord comes,
// while channels are left; the chords left without are reported. The positions in m_text where
// the directives go, with their text, in the order of the text.
std::vector<std::pair<size_t, std::string>> ChordChannels::plan() {
  int used = m_gchords ? k_accompaniment : 0;
  for (const Voice& v : m_voices) used += (v.music ? 1 : 0) + v.given;
  m_free = k_channels - used;
  std::vector<std::pair<size_t, std::string>> inserts;
  for (const Needy& n : m_needy) {
    Voice& v = m_voices[n.voice];
    if (n.tied || v.denied || v.wanted <= v.given) continue;
    // Asked again, abc2midi takes new channels for the voice: the count it asks for, in full.
    if (v.wanted > m_free) {
      v.denied = true;
      continue;
    }
    m_free -= v.wanted;
    v.given = v.wanted;
    inserts.emplace_back(m_held[n.held] + n.at, format("[I:MIDI=makechordchannels %d]", v.given));
  }
  for (const Needy& n : m_needy)
    if (n.tied || m_voices[n.voice].given < n.notes - 1) report_off(n);
  return inserts;
}

void ChordChannels::report_off(const Needy& n) {
  ChordOffPitch c;
  c.file = m_file;
  c.line = n.line;
  const size_t from = m_abp_held[n.held];
  const size_t to = n.held + 1 < m_abp_held.size() ? m_abp_held[n.held + 1] : m_abp.size();
  AbpChords abp_chords;
  abp_chords.start(std::string_view(m_abp).substr(from, to - from));
  c.written = std::string(abp_chords.at(n.index));
  if (c.written.empty()) {
    // Not a chord of references in the abp file: the chord as written for MIDI.
    const std::string_view t = std::string_view(m_text).substr(m_held[n.held]);
    const size_t end = skip_length(t, t.find(']', n.at) + 1);
    c.written = std::string(t.substr(n.at, end - n.at));
  }
  c.notes = n.notes;
  c.off = n.off;
  c.cents = n.cents;
  c.tied = n.tied;
  m_warning.add(c);
}

void ChordChannels::flush(std::string& out) {
  if (!m_needy.empty()) {
    size_t from = 0;
    for (const auto& [at, field] : plan()) {
      out.append(m_text, from, at - from);
      out.append(field);
      from = at;
    }
    out.append(m_text, from);
  } else {
    out.append(m_text);
  }
  m_text.clear();
  m_held.clear();
  m_abp.clear();
  m_abp_held.clear();
  m_needy.clear();
}

void ChordWarning::add(const ChordOffPitch& c) {
  m_notes += c.off;
  m_cents = std::max(m_cents, c.cents);
  (c.tied ? m_tied : m_full) = true;
  m_chords++;
  // The same chord met again on its line is listed once, with its count.
  const bool again = m_chords > 1 && m_last.line == c.line && m_last.file == c.file &&
                     m_last.written == c.written && m_last.tied == c.tied && m_last.off == c.off &&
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
                  c.tied ? "a tie leads into or out of it" : "no MIDI channels left");
  }
  if (m_more > 0) out += format("... and %zu more\n", m_more);
  if (m_tied) out += "         Cure: write the notes of a tied chord in voices of their own (V:).\n";
  if (m_full)
    out +=
        "         Cure: fewer voices or fewer notes in a voice's chords (a tune's voices and the\n"
        "         further notes of their chords share 15 MIDI channels).\n";
  out += "         The option chordchannels: 0 keeps chords as written.\n";
  return out + "\n";
}

}  // namespace tnv
