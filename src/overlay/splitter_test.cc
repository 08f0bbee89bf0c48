#include "overlay/splitter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace tnv {
namespace {

// A client of the splitter as small as one can be: notes as written (no key), chords, bar lines,
// fermatas, plain text, and "V" with a digit for a voice change, which it does not write. Every
// bar may be split, each chord adding at most `budget` overlays; ties are carried when asked.
std::string split(std::string_view t, bool may_split = true, int budget = 3, bool carry_ties = false) {
  ChordSplitter splitter;
  splitter.carry_ties(carry_ties);
  TextOut out;
  std::array<ChordNote, k_max_simple> notes;
  splitter.begin_segment(may_split, budget);
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '|') {
      splitter.bar_line(out);
      out += c;
      splitter.begin_segment(may_split, budget);
      i++;
    } else if (c == 'V') {
      splitter.end_segment(out);
      splitter.switch_voice(static_cast<size_t>(t[i + 1] - '0'));
      splitter.begin_segment(may_split, budget);
      i += 2;
    } else if (c == '[') {
      ChordShape shape;
      int count = 0;
      if (!read_simple_chord(t, i, notes, count, shape)) {
        shape = read_chord(t, i);
        count = 0;
      }
      const size_t next =
          splitter.chord(t, i, shape, std::span(notes).first(static_cast<size_t>(count)), out);
      if (next != i) {
        i = next;
      } else {
        // A chord taken piece by piece: its "[" first.
        splitter.character(t, i, out);
        i++;
      }
    } else if (c == '!') {
      const size_t end = skip_decoration(t, i);
      splitter.decoration(t, i, end);
      copy_text(t, i, end, out);
      i = end;
    } else if (is_note_or_rest(c)) {
      abcpitch p;
      p.nominal = c;
      p.accid = k_natural;
      i = splitter.note(t, read_octave(t, i + 1, p.octave), p, out);
    } else if (is_plain(c)) {
      size_t end = i;
      bool timing = true;
      for (; end < t.size() && is_plain(t[end]) && t[end] != 'V'; end++)
        timing &= has_class(t[end], k_timing);
      copy_text(t, i, end, out);
      splitter.plain(t, i, end, timing);
      i = end;
    } else {
      splitter.character(t, i++, out);
    }
  }
  splitter.end_segment(out);
  return std::string(out.view());
}

TEST(ChordSplitter, WritesEachLayerOfChordNotesAsAnOverlayAtTheBarLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // The line keeps each chord's first note; the overlays repeat the bar's timing, with
      // invisible rests for the other notes and for chords with fewer notes.
      {"C [EG]2 D|", "=C =E2 =D&x =G2 x|"},
      {"[CEG] [DF]|", "=C =D&=E =F&=G x|"},
      {"[C2E2] z/ [DF]|E", "=C2 z/ =D&=E2 x/ =F|=E"},
      // A bar that the line leaves open gets its overlays where the splitter is told it ends.
      {"C [EG]", "=C =E&x =G"},
      // Grace notes stay out of the overlays; a fermata goes into them, to keep time.
      {"{g}C [CE]|", "{=g}=C =C&x =E|"},
      {"!fermata!C [CE]|", "!fermata!=C =C&!fermata!x =E|"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(split(in), want) << in;
}

TEST(ChordSplitter, ReadsBlanksInsideAChordAndMultipliesByItsOwnLength) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Blanks between the notes of a chord are no reason to keep it whole.
      {"[C2 E2] D|", "=C2 =D&=E2 x|"},
      {"[ C E G ]|", "=C&=E&=G|"},
      // A length after the "]" multiplies every note's, and the rests that stand for them.
      {"[C2E2]3 D|", "=C6 =D&=E6 x|"},
      {"[CE]/ [C/E/]3|", "=C/2 =C3/2&=E/2 =E3/2|"},
      {"[CEG]2 [CE]3/2|", "=C2 =C3/2&=E2 =E3/2&=G2 x3/2|"},
      // Kept whole, a chord's notes take its length likewise, and so does its invisible rest; one
      // taken piece by piece keeps its length after the "]".
      {"[C2E]3 [DF]|", "[=C6=E3] =D&x6 =F|"},
      {"[Cz]3 [DF]|", "[=Cz]3 =D&x3 =F|"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(split(in), want) << in;
}

TEST(ChordSplitter, KeepsWholeTheChordsThatOverlaysCannotRebuild) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Notes of different lengths, a rest in the chord.
      {"[C2E] D|", "[=C2=E] =D|"},
      {"[Cz] D|", "[=Cz] =D|"},
      // A tie into the chord or out of it: each tied note must find its partner in one voice.
      {"C- [CE]|", "=C- [=C=E]|"},
      {"[CE]-C|", "[=C=E]-=C|"},
      // Grace notes before it delay the line's note but would not delay the overlays'.
      {"{g}[CE]|", "{=g}[=C=E]|"},
      // A whole chord leaves an invisible rest of its first note's length beside split ones.
      {"[CE] [D2F]|", "=C [=D2=F]&=E x2|"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(split(in), want) << in;
}

TEST(ChordSplitter, KeepsChordsWholeWhereTheClientOrItsLimitsSay) {
  // The bar may not be split; a chord would add more overlays than its budget.
  EXPECT_EQ(split("[CE] D|", false), "[=C=E] =D|");
  EXPECT_EQ(split("[CEG]|[CE]|", true, 1), "[=C=E=G]|=C&=E|");
  // The seventeenth chord of a bar stays whole.
  std::string in;
  std::string line;
  std::string overlay;
  for (int k = 0; k < ChordSplitter::k_max_chords; k++) {
    in += "[CE]";
    line += "=C";
    overlay += "=E";
  }
  EXPECT_EQ(split(in + "[CE]|"), line + "[=C=E]&" + overlay + "x|");
}

TEST(ChordSplitter, CarriedTiesGoIntoEachOverlayThatHasTheNote) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // A chord tied to the same chord, in one bar and across a bar line.
      {"[CE]2-[CE]2|", "=C2-=C2&=E2-=E2|"},
      {"[CE]2-|[CE]2|", "=C2-&=E2-|=C2&=E2|"},
      // The length after the chord, a dotted tie: the tie follows the length.
      {"[CE]2.-[CE]|", "=C2.-=C&=E2-=E|"},
      // A layer where the next chord has no note gets no tie, nor one where this chord has none.
      {"[CEG]-[CE]|", "=C-=C&=E-=E&=Gx|"},
      {"[CE]-[CEG]|", "=C-=C&=E-=E&x=G|"},
      // A tie into the chord from a note: the line's note takes it, the overlays start afresh.
      {"C-[CE]|", "=C-=C&x=E|"},
      // A tie into a note of the line: the overlay's note ends where it is.
      {"[CE]2 -C|", "=C2 -=C&=E2 x|"},
      {"[CE]-C|", "=C-=C&=Ex|"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(split(in, true, 3, true), want) << in;
}

TEST(ChordSplitter, EachVoiceKeepsItsOwnTieAndBar) {
  // The tie of voice 0 keeps its next chord whole; voice 1 splits its own.
  EXPECT_EQ(split("C-V1[CE]|V0[CE]|"), "=C-=C&=E|[=C=E]|");
}

TEST(ChordSplitter, TellsWhetherTheVoiceHasMusicSinceItsLastBarLine) {
  ChordSplitter splitter;
  TextOut out;
  const std::string_view t = "C|";
  EXPECT_FALSE(splitter.bar_open());
  abcpitch p;
  p.nominal = 'C';
  splitter.note(t, 1, p, out);
  EXPECT_TRUE(splitter.bar_open());
  splitter.switch_voice(2);
  EXPECT_FALSE(splitter.bar_open());
  splitter.switch_voice(0);
  EXPECT_TRUE(splitter.bar_open());
  splitter.bar_line(out);
  EXPECT_FALSE(splitter.bar_open());
  EXPECT_EQ(out.view(), "=C");
}

}  // namespace
}  // namespace tnv
