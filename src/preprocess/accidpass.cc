#include "preprocess/accidpass.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "abc/abctext.h"
#include "common/chars.h"

namespace tnv {

namespace {

// A fraction of a semitone: numerator in the high bits, denominator (below 2^24) in the low ones.
constexpr AccidSign fraction(int64_t numerator, int64_t denominator) {
  return numerator * (int64_t{1} << 24) + denominator;
}
constexpr AccidSign k_natural_sign = 0;
constexpr AccidSign k_sharp_sign = fraction(1, 1);
constexpr AccidSign k_flat_sign = fraction(-1, 1);
constexpr AccidSign k_double_sharp_sign = fraction(2, 1);
constexpr AccidSign k_double_flat_sign = fraction(-2, 1);
// Sagittal code forms other than those of the conventional signs.
constexpr AccidSign k_code_form = int64_t{1} << 60;

// Reads a run of at most nine digits at text[i]; i moves past them. -1 when there is none, -2 when
// the run is longer (its value is not kept, however long the run is). Every note's sign passes
// here, so the loop is kept tight: no bound on the value while reading, which wraps harmlessly
// in unsigned arithmetic for a run too long to keep.
int64_t read_digits(std::string_view text, size_t& i) {
  const char* const start = text.data() + i;
  const char* const end = text.data() + text.size();
  const char* p = start;
  uint64_t value = 0;
  for (unsigned digit; p < end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; p++)
    value = value * 10 + digit;
  const auto length = static_cast<size_t>(p - start);
  i += length;
  if (length == 0) return -1;
  return length > 9 ? -2 : static_cast<int64_t>(value);
}

// The positive fraction n/d in lowest terms. Denominators are mostly powers of two (tonvelt's own
// fractions), which shifts reduce; others take the binary greatest common divisor.
std::pair<int64_t, int64_t> reduced(int64_t n, int64_t d) {
  auto x = static_cast<uint64_t>(n);
  auto y = static_cast<uint64_t>(d);
  const int twos = std::countr_zero(x | y);
  x >>= twos;
  y >>= twos;
  if ((y & (y - 1)) == 0) return {static_cast<int64_t>(x), static_cast<int64_t>(y)};
  uint64_t a = x >> std::countr_zero(x);
  uint64_t b = y >> std::countr_zero(y);
  while (a != b) {
    if (a > b) std::swap(a, b);
    b -= a;
    b >>= std::countr_zero(b);
  }
  return {static_cast<int64_t>(x / a), static_cast<int64_t>(y / a)};
}

// The sign of the code form up/down "/" code: the conventional signs and the natural as themselves.
AccidSign code_form(bool up, int64_t code) {
  switch (code) {
    case 144:
      return k_natural_sign;
    case 196:
    case 253:
      if (up) return k_sharp_sign;
      break;
    case 92:
    case 35:
      if (!up) return k_flat_sign;
      break;
    case 248:
    case 255:
      if (up) return k_double_sharp_sign;
      break;
    case 40:
    case 33:
      if (!up) return k_double_flat_sign;
      break;
    default:
      break;
  }
  return k_code_form + (up ? 256 : 0) + code;
}

// The number of fifths above C of the major key on letter with its sign ('#', 'b' or none).
int major_fifths(char letter, char sign) {
  static const int k_fifths[7] = {3, 5, 0, 2, 4, -1, 1};  // A to G
  return k_fifths[letter - 'A'] + (sign == '#' ? 7 : (sign == 'b' ? -7 : 0));
}

// The fifths a mode lies below (negative) or above its major key; false for a word that is no mode.
bool mode_fifths(std::string_view word, int& fifths) {
  std::string mode;
  for (size_t i = 0; i < word.size() && i < 3; i++) mode += to_lower(word[i]);
  if (mode.empty() || mode == "maj" || mode == "ion") {
    fifths = 0;
  } else if (mode == "m" || mode == "min" || mode == "aeo") {
    fifths = -3;
  } else if (mode == "mix") {
    fifths = -1;
  } else if (mode == "dor") {
    fifths = -2;
  } else if (mode == "phr") {
    fifths = -4;
  } else if (mode == "lyd") {
    fifths = 1;
  } else if (mode == "loc") {
    fifths = -5;
  } else {
    return false;
  }
  return true;
}

// The words of a K: field that say nothing of the key: clefs and their parameters.
bool is_clef_word(std::string_view word) {
  if (word.find('=') != std::string_view::npos) return true;
  static const std::string_view k_clefs[] = {"treble", "bass",  "alto",  "tenor",
                                             "perc",   "bass3", "alto1", "alto2"};
  for (const auto clef : k_clefs)
    if (word == clef) return true;
  return false;
}

// Reads the tonic and mode of word (and of next, when the mode stands apart) into key; false when
// word is no key. Sets used_next when next was the mode.
bool read_tonic(std::string_view word, std::string_view next, std::array<AccidSign, 7>& key,
                bool& used_next) {
  used_next = false;
  if (word.empty() || word[0] < 'A' || word[0] > 'G') return false;
  size_t i = 1;
  const char sign = i < word.size() && (word[i] == '#' || word[i] == 'b') ? word[i++] : '\0';
  int mode = 0;
  if (i < word.size()) {
    if (!mode_fifths(word.substr(i), mode)) return false;
  } else if (!next.empty() && is_letter(next[0]) && next != "exp" && mode_fifths(next, mode)) {
    used_next = true;
  }
  const int fifths = major_fifths(word[0], sign) + mode;
  if (fifths > 7 || fifths < -7) return false;
  static const int k_sharps[7] = {5, 2, 6, 3, 0, 4, 1};  // F C G D A E B
  static const int k_flats[7] = {1, 4, 0, 3, 6, 2, 5};   // B E A D G C F
  key.fill(k_natural_sign);
  for (int n = 0; n < fifths; n++) key[static_cast<size_t>(k_sharps[n])] = k_sharp_sign;
  for (int n = 0; n < -fifths; n++) key[static_cast<size_t>(k_flats[n])] = k_flat_sign;
  return true;
}

// What a character of a tune body is to the pass: the start of a note (its sign or its letter),
// one that changes what the pass follows, or neither.
enum class CharKind : uint8_t { other, note, mark };

constexpr std::array<CharKind, 256> char_kinds() {
  std::array<CharKind, 256> kinds{};
  for (const char c : std::string_view("^_=ABCDEFGabcdefg"))
    kinds[static_cast<unsigned char>(c)] = CharKind::note;
  for (const char c : std::string_view("%\"!+{}[]|:&")) kinds[static_cast<unsigned char>(c)] = CharKind::mark;
  // The end of a string stops a run of other characters (and one within a line is passed over).
  kinds[0] = CharKind::mark;
  return kinds;
}
constexpr std::array<CharKind, 256> k_char_kinds = char_kinds();

}  // namespace

namespace {

// read_accid_sign, which the pass calls for every note: here, where it can be inlined.
inline size_t read_sign(std::string_view text, AccidSign& sign) {
  size_t i = 0;
  while (i < text.size() && i < 2 && (text[i] == '^' || text[i] == '_' || text[i] == '=')) {
    if (i == 1 && text[1] != text[0]) break;
    i++;
  }
  if (i == 0) return 0;
  const char kind = text[0];
  const size_t marks = i;
  const int64_t numerator = read_digits(text, i);
  const bool slash = i < text.size() && text[i] == '/';
  if (slash) i++;
  const int64_t denominator = slash ? read_digits(text, i) : -1;
  if (numerator == -1 && !slash) {
    const int64_t steps = static_cast<int64_t>(marks);
    sign = kind == '=' ? (marks == 1 ? k_natural_sign : k_opaque_sign)
                       : fraction(kind == '^' ? steps : -steps, 1);
    return i;
  }
  // Fractions take one mark, a numerator of 1 and a denominator of 2 when they are left out.
  if (marks != 1 || kind == '=' || numerator == -2 || denominator == -2 || !slash) {
    sign = k_opaque_sign;
    return i;
  }
  if (numerator == -1 && denominator >= 32 && denominator <= 255) {
    sign = code_form(kind == '^', denominator);
    return i;
  }
  const int64_t n = numerator == -1 ? 1 : numerator;
  const int64_t d = denominator == -1 ? 2 : denominator;
  if (d == 0 || d >= (int64_t{1} << 24)) {
    sign = k_opaque_sign;
  } else if (n == 0) {
    sign = k_natural_sign;
  } else {
    const auto [num, den] = reduced(n, d);
    sign = fraction(kind == '^' ? num : -num, den);
  }
  return i;
}

// Reads the note at text[i] (its sign first, if any) into note; false when no letter follows the
// sign, or none stands at i. end is the index after the note, or after what was read instead.
inline bool read_note_at(std::string_view text, size_t i, NoteText& note, size_t& end) {
  AccidSign sign = k_natural_sign;
  const size_t length = read_sign(text.substr(i), sign);
  const size_t at = i + length;
  if (at >= text.size() || !is_note_letter(text[at])) {
    end = i + (length > 0 ? length : 1);
    return false;
  }
  end = at + 1;
  // Counted wide: no line holds marks enough to overflow it.
  int64_t octave = text[at] >= 'a' ? 1 : 0;
  for (; end < text.size() && (text[end] == '\'' || text[end] == ','); end++)
    octave += text[end] == '\'' ? 1 : -1;
  note.sign = sign;
  note.sign_length = length;
  note.length = end - i;
  note.letter = static_cast<uint8_t>(to_lower(text[at]) - 'a');
  note.place = AccidentalPass::place_of(note.letter, octave);
  return true;
}

}  // namespace

size_t read_accid_sign(std::string_view text, AccidSign& sign) { return read_sign(text, sign); }

bool read_value_note(std::string_view text, ValueNote& note) {
  NoteText read;
  size_t end = 0;
  if (text.size() > UINT8_MAX || !read_note_at(text, 0, read, end) || end != text.size()) return false;
  note.sign = read.sign;
  note.place = static_cast<int16_t>(read.place);
  note.letter = read.letter;
  note.sign_length = static_cast<uint8_t>(read.sign_length);
  note.length = static_cast<uint8_t>(read.length);
  return true;
}

KeyRead read_key_signature(std::string_view field, std::array<AccidSign, 7>& key) {
  // A comment ends the field.
  field = field.substr(0, field.find('%'));
  std::array<AccidSign, 7> read{};
  KeyRead result = KeyRead::none;
  size_t i = 0;
  std::string_view word = next_word(field, i);
  if (word == "none") {
    read.fill(k_natural_sign);
    result = KeyRead::key;
    word = next_word(field, i);
  } else if (!word.empty() && word[0] >= 'A' && word[0] <= 'G') {
    size_t after = i;
    const std::string_view next = next_word(field, after);
    bool used_next = false;
    if (!read_tonic(word, next, read, used_next)) return KeyRead::unknown;
    if (used_next) i = after;
    result = KeyRead::key;
    word = next_word(field, i);
  }
  // Then the signs given one by one ("exp" first when they are the only ones), and clefs.
  for (; !word.empty(); word = next_word(field, i)) {
    if (word == "exp") {
      read.fill(k_natural_sign);
      result = KeyRead::key;
      continue;
    }
    if (is_clef_word(word)) continue;
    AccidSign sign = k_natural_sign;
    const size_t length = read_accid_sign(word, sign);
    if (length == 0 || length + 1 != word.size() || !is_note_letter(word[length])) return KeyRead::unknown;
    if (result != KeyRead::key) return KeyRead::unknown;
    read[static_cast<size_t>(to_lower(word[length]) - 'a')] = sign;
  }
  if (result == KeyRead::key) key = read;
  return result;
}

void AccidentalPass::Bar::clear() {
  for (size_t i = 0; i < touched_count; i++) carried[touched[i]] = k_unset;
  touched_count = 0;
  uncertain = false;
}

AccidentalPass::AccidentalPass() = default;

void AccidentalPass::start_tune() {
  m_in_tune = true;
  m_in_body = false;
  m_tune_key.fill(k_natural_sign);
  m_tune_key_known = true;
  m_body_key_change = false;
  m_voices.clear();
  m_voice = 0;
  m_bar_known = false;
  m_in_chord = false;
  m_in_grace = false;
}

inline AccidentalPass::Bar* AccidentalPass::current_bar() {
  if (m_bar_known) [[likely]]
    return m_bar;
  return find_bar();
}

AccidentalPass::Bar* AccidentalPass::find_bar() {
  m_bar_known = true;
  m_bar = nullptr;
  if (m_voice < 0) return nullptr;
  Voice& voice = m_voices[static_cast<size_t>(m_voice)];
  m_bar_voice = &voice;
  const auto overlay = static_cast<size_t>(voice.overlay);
  m_bar = overlay < voice.bars.size() ? &voice.bars[overlay] : new_bar(voice);
  return m_bar;
}

AccidentalPass::Bar* AccidentalPass::new_bar(Voice& voice) {
  const auto overlay = static_cast<size_t>(voice.overlay);
  if (overlay >= k_max_overlays) return nullptr;
  while (voice.bars.size() <= overlay) voice.bars.emplace_back();
  return &voice.bars[overlay];
}

void AccidentalPass::bar_line() {
  if (m_voice < 0) return;
  Voice& voice = m_voices[static_cast<size_t>(m_voice)];
  for (Bar& bar : voice.bars) bar.clear();
  voice.overlay = 0;
  m_bar_known = false;
  m_in_chord = false;
}

void AccidentalPass::set_key(std::string_view field) {
  if (m_voice < 0) return;
  Voice& voice = m_voices[static_cast<size_t>(m_voice)];
  const KeyRead read = read_key_signature(field, voice.key);
  if (read == KeyRead::none) return;
  voice.key_known = read == KeyRead::key;
  // A key that changes inside a bar leaves the reader's memory of that bar in doubt.
  for (Bar& bar : voice.bars)
    if (bar.touched_count > 0) bar.uncertain = true;
}

void AccidentalPass::select_voice(std::string_view field) {
  m_bar_known = false;
  size_t i = 0;
  const std::string_view name = next_word(field, i);
  if (m_voice >= 0 && m_voices[static_cast<size_t>(m_voice)].name == name) return;
  for (size_t v = 0; v < m_voices.size(); v++) {
    if (m_voices[v].name == name) {
      m_voice = static_cast<int>(v);
      return;
    }
  }
  // The notes before the first voice field are that voice's.
  if (m_voices.size() == 1 && m_voices[0].name.empty()) {
    m_voices[0].name = name;
    m_voice = 0;
    return;
  }
  if (m_voices.size() >= k_max_voices) {
    m_voice = -1;
    return;
  }
  Voice voice;
  voice.name = name;
  voice.key = m_tune_key;
  voice.key_known = m_tune_key_known && !m_body_key_change;
  m_voices.push_back(std::move(voice));
  m_voice = static_cast<int>(m_voices.size() - 1);
}

void AccidentalPass::field_line(std::string_view text) {
  const std::string_view value = text.substr(2);
  switch (text[0]) {
    case 'X':
      start_tune();
      return;
    case 'K':
      if (!m_in_tune) return;
      if (!m_in_body) {
        const KeyRead read = read_key_signature(value, m_tune_key);
        m_tune_key_known = read != KeyRead::unknown;
        m_in_body = true;
        m_voices.assign(1, Voice{});
        m_bar_known = false;
        m_voices[0].key = m_tune_key;
        m_voices[0].key_known = m_tune_key_known;
        m_voice = 0;
        return;
      }
      set_key(value);
      m_body_key_change = true;
      return;
    case 'V':
      if (m_in_body) select_voice(value);
      return;
    default:
      return;
  }
}

inline size_t AccidentalPass::take_note(AccidSign sign, size_t sign_length, int place, unsigned letter) {
  Bar* bar = nullptr;
  if (m_in_chord || place < 0 || sign_length == 0 || !(bar = current_bar()) || bar->uncertain) {
    if (sign_length == 0 && !m_in_chord) return 0;
    return take_note_in_full({sign, sign_length, 0, place, static_cast<uint8_t>(letter)});
  }
  // A note with its sign, out of a chord, in a bar that is certain: what the full way comes to, in
  // short.
  AccidSign& slot = bar->carried[static_cast<size_t>(place)];
  const AccidSign in_bar = slot;
  const bool certain = !m_in_grace && sign != k_opaque_sign;
  if (in_bar == k_unset) bar->touched[bar->touched_count++] = static_cast<uint16_t>(place);
  slot = certain ? sign : k_opaque_sign;
  if (!m_drop || !certain) return 0;
  if (in_bar != k_unset) return sign == in_bar ? sign_length : 0;
  return m_bar_voice->key_known && sign == m_bar_voice->key[letter] ? sign_length : 0;
}

size_t AccidentalPass::take_note_in_full(const NoteText& read) {
  const size_t length = read.sign_length;
  if (length == 0 && !m_in_chord) return 0;
  const AccidSign sign = read.sign;
  // What the reader carries for this note: the bar's sign, else the key's.
  Bar* bar = current_bar();
  const int place = read.place;
  AccidSign carried = k_opaque_sign;
  if (bar && !bar->uncertain && place >= 0) {
    const AccidSign in_bar = bar->carried[static_cast<size_t>(place)];
    if (in_bar != k_unset)
      carried = in_bar;
    else if (m_bar_voice->key_known)
      carried = m_bar_voice->key[read.letter];
  }
  // One note twice in a chord at two pitches leaves the reader in doubt; at one pitch, the second
  // sign is the first again. Past the notes a chord is followed for, every sign stays.
  const AccidSign played = length > 0 ? sign : carried;
  bool twice = false;
  if (m_in_chord && place >= 0) {
    twice = m_chord_notes.size() >= k_max_chord_notes;
    for (const auto& [p, sound] : m_chord_notes) twice = twice || (p == place && sound != played);
    if (!twice) m_chord_notes.emplace_back(static_cast<uint16_t>(place), played);
  }
  if (length == 0) return 0;
  const bool certain = !m_in_grace && !twice && sign != k_opaque_sign;
  if (bar && place >= 0) {
    AccidSign& slot = bar->carried[static_cast<size_t>(place)];
    if (slot == k_unset) bar->touched[bar->touched_count++] = static_cast<uint16_t>(place);
    slot = certain ? sign : k_opaque_sign;
  }
  return m_drop && certain && sign == carried ? length : 0;
}

size_t AccidentalPass::note(std::string_view text, size_t i, size_t& drop) {
  NoteText read;
  size_t end = 0;
  drop =
      read_note_at(text, i, read, end) ? take_note(read.sign, read.sign_length, read.place, read.letter) : 0;
  return end;
}

void AccidentalPass::text_unseen() {
  m_bar_known = false;
  m_in_tune = false;
  m_in_body = false;
}

void AccidentalPass::line(std::string& text, size_t start, bool drop_signs,
                          std::span<const PlacedNote> placed) {
  m_drop = drop_signs;
  const std::string_view view = std::string_view(text).substr(start);
  if (is_blank_line(view)) {
    // An empty line ends the tune.
    m_in_tune = false;
    m_in_body = false;
    return;
  }
  if (view[0] == '%') return;
  if (view.size() > 1 && is_letter(view[0]) && view[1] == ':') {
    field_line(view);
    return;
  }
  if (!m_in_body) return;
  // Signs are dropped by moving the rest of the line over them.
  // The text before kept_from that is kept has been moved to w; nothing moves before the first drop.
  size_t w = 0;
  size_t kept_from = 0;
  char* const data = text.data() + start;
  const auto drop_at = [&](size_t from, size_t length) {
    if (w != kept_from) std::memmove(data + w, data + kept_from, from - kept_from);
    w += from - kept_from;
    kept_from = from + length;
  };
  size_t i = 0;
  const size_t n = view.size();
  // The next of the notes placed, and where it stands in view (npos past the last).
  constexpr size_t npos = std::string_view::npos;
  size_t k = 0;
  const auto placed_at = [&] { return k < placed.size() ? placed[k].at - start : npos; };
  size_t next_placed = placed_at();
  // text ends in a NUL (view[n]), which stops the run of other characters at the end.
  const char* const chars = view.data();
  for (;;) {
    while (k_char_kinds[static_cast<unsigned char>(chars[i])] == CharKind::other) i++;
    if (i >= n) break;
    const char c = chars[i];
    const CharKind kind = k_char_kinds[static_cast<unsigned char>(c)];
    if (kind == CharKind::note) {
      // A note placed here is taken as read, unless octave marks follow it in the text. Where
      // nothing but other characters stands before the next one placed, that one follows at once.
      if (i >= next_placed) {
        while (next_placed < i) k++, next_placed = placed_at();
        bool taken = false;
        while (next_placed == i) {
          const ValueNote& value = placed[k].note;
          const size_t end = i + value.length;
          k++, next_placed = placed_at();
          if (end > n || (end < n && (chars[end] == '\'' || chars[end] == ','))) break;
          const size_t drop = take_note(value.sign, value.sign_length, value.place, value.letter);
          if (drop > 0) drop_at(i, drop);
          i = end;
          taken = true;
          if (next_placed > n) break;
          size_t j = i;
          while (j < next_placed && k_char_kinds[static_cast<unsigned char>(chars[j])] == CharKind::other)
            j++;
          if (j < next_placed) break;
          i = next_placed;
        }
        if (taken) continue;
      }
      size_t drop = 0;
      const size_t next = note(view, i, drop);
      if (drop > 0) drop_at(i, drop);
      i = next;
      continue;
    }
    size_t next = i + 1;
    switch (c) {
      case '%':
        next = n;
        break;
      case '"':
      case '!':
      case '+': {
        // Annotations and decorations are passed over whole.
        const size_t close = view.find(c, i + 1);
        if (c == '"' || close != std::string_view::npos)
          next = close == std::string_view::npos ? n : close + 1;
        break;
      }
      case '{':
        m_in_grace = true;
        break;
      case '}':
        m_in_grace = false;
        break;
      case '[':
        if (i + 2 < n && is_letter(view[i + 1]) && view[i + 2] == ':') {
          const size_t close = view.find(']', i);
          next = close == std::string_view::npos ? n : close + 1;
          const std::string_view value =
              view.substr(i + 3, (close == std::string_view::npos ? n : close) - i - 3);
          if (view[i + 1] == 'K') set_key(value);
          if (view[i + 1] == 'V') select_voice(value);
        } else if (i + 1 < n && view[i + 1] != '|' && !is_digit(view[i + 1]) && view[i + 1] != '"') {
          m_in_chord = true;
          m_chord_notes.clear();
        }
        break;
      case ']':
        m_in_chord = false;
        break;
      case '|':
        bar_line();
        break;
      case ':':
        // "::" is a bar line, unless it stands in a tuplet's head ("(3::2").
        if (i + 1 < n && view[i + 1] == ':' && !in_tuplet_head(view, i)) bar_line();
        break;
      case '&':
        if (m_voice >= 0) m_voices[static_cast<size_t>(m_voice)].overlay++;
        m_bar_known = false;
        break;
      default:
        break;
    }
    i = next;
  }
  if (kept_from == 0) return;
  drop_at(n, 0);
  text.resize(start + w);
}

}  // namespace tnv
