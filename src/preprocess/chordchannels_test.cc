#include "preprocess/chordchannels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tnv {
namespace {

struct Result {
  std::string text;
  // The chords warned of, each once.
  std::vector<ChordOffPitch> off;
};

// The text as written for MIDI, line by line, each line standing for itself in the abp file.
Result follow(const std::string& text) {
  ChordChannels chords("t.abp");
  Result r;
  size_t from = 0;
  long number = 0;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    const std::string line = text.substr(from, end - from);
    if (chords.line(line, ++number, line, r.text)) r.text += line + "\n";
    from = end + 1;
  }
  chords.flush(r.text);
  for (const ChordWarning::Listed& l : chords.warning().listed())
    for (long k = 0; k < l.times; k++) r.off.push_back(l.chord);
  return r;
}

const std::string k_head = "X:1\nT:t\nL:1/4\nK:C\n";

TEST(ChordChannels, TextWithoutChordsOfTwoBendsStaysAsItIs) {
  const std::string texts[] = {
      k_head + "=C ^1/4E [=C=E] [^1/4C^1/4E]2 [^C=E] | z4 |]\n\nX:2\nK:G\n[=C=E]\n",
      "no tune [^1/4C=E]\n",
      k_head + "%%MIDI program 1\n\"Am\"=C- =C | {[^1/4C=E]}=C |]\n",
  };
  // A chord in grace notes gets no channels either.
  for (const std::string& text : texts) EXPECT_EQ(follow(text).text, text);
}

TEST(ChordChannels, EachVoiceAsksWhereItStartsForItsLargestChord) {
  // Where the music is played again (repeats, parts), abc2midi reads the directive again and takes
  // new channels: it goes where the voice starts, past the directives and comments there (a
  // program is set before it), and once.
  const Result r = follow(k_head +
                          "%%MIDI program 5\n"
                          "P:A\n|: =C [=C^1/4E] | [=C^1/4E_1/8G] :|\n"
                          "\n"
                          "X:2\nV:1\nV:2\nK:C\n"
                          "[V:1] =c [^1/4c=e] |\n"
                          "[V:2] =C [=C=E] |\n"
                          "V:2\n% the lower voice\n%%MIDI program 19\n"
                          "[_1/8C=E] [=C^1/2E] |\n");
  EXPECT_EQ(r.text, k_head +
                        "%%MIDI program 5\n"
                        "%%MIDI makechordchannels 2\n"
                        "P:A\n|: =C [=C^1/4E] | [=C^1/4E_1/8G] :|\n"
                        "\n"
                        "X:2\nV:1\nV:2\nK:C\n"
                        "[V:1][I:MIDI=makechordchannels 1] =c [^1/4c=e] |\n"
                        "[V:2][I:MIDI=makechordchannels 1] =C [=C=E] |\n"
                        "V:2\n% the lower voice\n%%MIDI program 19\n"
                        "[_1/8C=E] [=C^1/2E] |\n");
  EXPECT_TRUE(r.off.empty());
  // A voice that starts with its V: line asks after it.
  const Result line = follow(k_head + "V:1\n%%MIDI program 19\n[=C^1/4E] |\n");
  EXPECT_EQ(line.text, k_head + "V:1\n%%MIDI program 19\n%%MIDI makechordchannels 1\n[=C^1/4E] |\n");
}

TEST(ChordChannels, AVoiceWithTiedChordsHasThemTakenApartIntoOverlays) {
  // abc2midi sounds a chord that a tie leads into or out of on one channel: the voice's chords are
  // written as overlays, each tie carried into the overlay of its note.
  const Result tied = follow(k_head + "[=C-^1/4E-][=C^1/4E] =C- [=C_1/2E] | [=C_1/2E]2- =C2 |\n");
  EXPECT_EQ(tied.text, k_head + "=C- =C =C- =C &^1/4E- ^1/4E x _1/2E | =C2- =C2 & _1/2E2 x2 |\n");
  EXPECT_TRUE(tied.off.empty());
  // Only the voice with the tie; the other asks for chord channels.
  const Result two = follow(k_head + "[V:1] [=C^1/4E]-[=C^1/4E] |\n[V:2] [=C^1/4E] [=C^1/4E] |\n");
  EXPECT_EQ(
      two.text,
      k_head + "[V:1] =C-=C & ^1/4E-^1/4E |\n[V:2][I:MIDI=makechordchannels 1] [=C^1/4E] [=C^1/4E] |\n");
  // The voice's other chords get chord channels; a tied chord whose bar goes on past its line is
  // left whole and reported, and so is one whose bar has a note that takes its accidental from the
  // key.
  const Result whole =
      follow(k_head + "[=C^1/4E]-[=C^1/4E]\n=D | [=C2^1/4E] [=C^1/4E]- | F [=C^1/4E]- [=C^1/4E] |\n");
  EXPECT_EQ(whole.text, k_head +
                            "%%MIDI makechordchannels 1\n[=C^1/4E]-[=C^1/4E]\n"
                            "=D | [=C2^1/4E] =C- & x2 ^1/4E- | F [=C^1/4E]- [=C^1/4E] |\n");
  ASSERT_EQ(whole.off.size(), 4u);
  for (const ChordOffPitch& c : whole.off) {
    EXPECT_TRUE(c.whole);
    EXPECT_EQ(c.off, 1);
    EXPECT_DOUBLE_EQ(c.cents, 25.0);
  }
  EXPECT_EQ(whole.off[1].line, 5);
  EXPECT_EQ(whole.off[2].line, 6);
  // Each overlay voice is given the voice's instrument once, which abc2midi does not pass on.
  const Result program =
      follow(k_head + "%%MIDI program 19\n[=C^1/4E]-[=C^1/4E] | [=C^1/4E_1/4G]- [=C^1/4E_1/4G] |\n");
  EXPECT_EQ(program.text, k_head +
                              "%%MIDI program 19\n"
                              "=C-=C &[I:MIDI=program 19]^1/4E-^1/4E | =C- =C & ^1/4E- ^1/4E "
                              "&[I:MIDI=program 19] _1/4G- _1/4G |\n");
  // A repeat ending that begins a line gets a bar line before it, which abc2midi wants in a tune
  // with overlays.
  const Result ending = follow(k_head + "|: [=C^1/4E]-[=C^1/4E] |1 =C :|\n [2 =D |]\n");
  EXPECT_EQ(ending.text, k_head + "|: =C-=C & ^1/4E-^1/4E |1 =C :|\n |[2 =D |]\n");
  // With one channel left, the overlays of all the voice's bars take fewer than overlays and chord
  // channels.
  std::string text = "X:1\nL:1/4\nK:C\n";
  for (int v = 1; v <= 13; v++) text += "[V:" + std::to_string(v) + "] =C |\n";
  const Result tight = follow(text + "[V:14] [=C^1/4E]-[=C^1/4E] | [=C^1/4E] |\n");
  EXPECT_EQ(tight.text.substr(tight.text.find("[V:14]")), "[V:14] =C-=C & ^1/4E-^1/4E | =C & ^1/4E |\n");
  EXPECT_TRUE(tight.off.empty());
}

TEST(ChordChannels, NotesOfOverlaysAreWrittenInOneWay) {
  // Notes written as overlays are written with their accidental, a fraction only where it is not
  // 1/1, the letter in the case of its octave and the rest in marks, however the line writes them.
  const Result r = follow(k_head +
                          "[=C^1/4E]-[=c^03/4e] [=C^/2c]2- [^3c=E]/ [=E_1/1G]- [=C'^1/4E] [=c,^1/4E] "
                          "[=C^1/4E,'] [=C^1/4c,,]/ |\n");
  EXPECT_EQ(r.text, k_head +
                        "%%MIDI makechordchannels 1\n"
                        "=C-=c =C2- ^3/2c/2 =E- =c =C =C' =C/2 "
                        "&^1/4E-^3/4e ^1/2c2- =E/2 _G- ^1/4E ^1/4E ^1/4E, ^1/4C,/2 |\n");
  const Result more =
      follow(k_head +
             "[=C'^1/4E,]-[=c,^03/4e] [^/2c^3c_1/1G]2- [^^1/4c__3/8E=g,,,]/ =C | [=C^1/4E] z |\n"
             "[V:2] [=c^1/4e]- [=c^1/4e] | [^1/2c^0/4e]- [^1/2c^1/4E,']3/2 |\n");
  EXPECT_EQ(more.text, k_head +
                           "%%MIDI makechordchannels 1\n"
                           "=c-=C ^1/2c2- ^^1/4c/2 =C &^1/4E,-^3/4e ^3/2c2- __3/8E/2 x &xx _G2- =G,,/2 x | "
                           "[=C^1/4E] z |\n"
                           "[V:2] =c- =c & ^1/4e- ^1/4e | ^1/2c- [^1/2c^1/4E,']3/2 & ^0/4e x3/2 |\n");
}

TEST(ChordChannels, BendsAreComparedByWhatTheyAskFor) {
  // The same bend written in other terms, or by "=" for "^", is the same; a whole accidental bends
  // nothing, as "^0/4" does.
  const std::string same =
      k_head +
      "[^1/2c^2/4e] [^1/4c=1/4e] [^c_e=g] [^0/4c^e] [^01/4c^1/4e] [^3c^3/1e] [^/2c^1/2e] [^1/2c^4/8e]|\n";
  EXPECT_EQ(follow(same).text, same);
  // Numbers past 2^30 are read as 2^30, however long.
  const std::string saturated = k_head +
                                "[^1073741824c^1073741825e] [^99999999999999999999999/2c^1073741824/2e] "
                                "[^123456789012/0c^1073741824/2e]|\n";
  EXPECT_EQ(follow(saturated).text, saturated);
  for (const std::string chord : {"[^1/4c_1/4e]", "[^1/2c^1/4e]", "[^1/4c^1/8e]", "[^1/4c=e]", "[^c^10/40e]",
                                  "[^999999999c^999999998e]", "[^1073741823c^1073741824e]"})
    EXPECT_EQ(follow(k_head + chord + " |\n").text, k_head + "%%MIDI makechordchannels 1\n" + chord + " |\n")
        << chord;
  // A chord reported tells how many of its notes sound with the last one's bend, and how far off.
  std::string text = "X:1\nL:1/4\nK:C\n";
  for (int v = 1; v <= 13; v++) text += "[V:" + std::to_string(v) + "] =C |\n";
  const Result r = follow(text + "[V:14] [^1/4C_1/8E^2/8G^1/2c=e] |\n");
  ASSERT_EQ(r.off.size(), 1u);
  EXPECT_EQ(r.off[0].notes, 5);
  EXPECT_EQ(r.off[0].off, 4);
  EXPECT_DOUBLE_EQ(r.off[0].cents, 50.0);
}

TEST(ChordChannels, ChordsWithoutChannelsAreReported) {
  // Eight voices take eight channels: three voices of three-note chords get two more each, the
  // fourth finds one left.
  std::string text = "X:1\nL:1/4\nK:C\n";
  for (int v = 1; v <= 8; v++) text += "[V:" + std::to_string(v) + "] [=C^1/4E_1/4G] |\n";
  const Result full = follow(text);
  EXPECT_EQ(full.off.size(), 5u);
  EXPECT_FALSE(full.off[0].whole);
  EXPECT_EQ(full.off[0].line, 7);
  EXPECT_EQ(full.off[0].off, 2);
  EXPECT_NE(full.text.find("[V:3][I:MIDI=makechordchannels 2]"), std::string::npos);
  EXPECT_EQ(full.text.find("[V:4][I:"), std::string::npos);
}

TEST(ChordChannels, PercussionAndGuitarChordsAreCounted) {
  // The percussion voice's notes are not bent; the accompaniment of guitar chords takes two
  // channels, so that of five voices with three-note chords the last two find none.
  std::string text = "X:1\nL:1/4\nV:D\n%%MIDI channel 10\nK:C\n[V:D] [^1/4C=E] |\n";
  for (int v = 1; v <= 5; v++) text += "[V:" + std::to_string(v) + "] \"Am\"[=C^1/4E_1/4G] |\n";
  const Result r = follow(text);
  EXPECT_EQ(r.text.find("[V:D][I:"), std::string::npos);
  ASSERT_EQ(r.off.size(), 2u);
  EXPECT_EQ(r.off[0].line, 10);
  EXPECT_EQ(r.off[1].line, 11);
}

// The warning for chords added one after another.
std::string warning(const std::vector<ChordOffPitch>& chords) {
  ChordWarning w;
  for (const ChordOffPitch& c : chords) w.add(c);
  return w.message();
}

TEST(ChordChannels, TheWarningNamesEachChordAsWritten) {
  ChordOffPitch whole{"song.abp", 12, "[[C5]2[Ev5]]", 2, 1, 48.4, true};
  ChordOffPitch full{"song.abp", 20, "[[C5][E5][G5]]2", 3, 2, 13.7, false};
  EXPECT_EQ(warning({}), "");
  EXPECT_EQ(warning({whole, full}),
            "\nWARNING: 3 chord notes will sound off, by up to 48.4 cents: abc2midi sounds these chords on\n"
            "         one channel, with one pitch bend:\n"
            "song.abp:12: [[C5]2[Ev5]] 1 of 2 notes off, by up to 48.4 cents (overlays cannot rebuild it)\n"
            "song.abp:20: [[C5][E5][G5]]2 2 of 3 notes off, by up to 13.7 cents (no MIDI channels left)\n"
            "         Cure: a bar line after the chord on its line, notes of one length in it, no grace\n"
            "         notes before it, an accidental on each note of its bar; it is then written as voice\n"
            "         overlays.\n"
            "         Cure: fewer voices or fewer notes in a voice's chords (a tune's voices and the\n"
            "         further notes of their chords share 15 MIDI channels).\n"
            "         The option splitchords: 0 keeps chords as written.\n\n");
  // The same chord again on its line is counted; only the cure of its kind is given.
  const std::string twice = warning({full, full});
  EXPECT_NE(twice.find("4 chord notes"), std::string::npos);
  EXPECT_NE(twice.find("song.abp:20: [[C5][E5][G5]]2 twice, 2 of 3 notes off"), std::string::npos);
  EXPECT_EQ(twice.find("Cure: a bar line"), std::string::npos);
  // Past ten chords listed, the others are counted, and all their notes.
  std::vector<ChordOffPitch> many;
  for (long line = 1; line <= 13; line++)
    many.push_back(ChordOffPitch{"s.abp", line, "[[C][E]]", 2, 1, 5.0, true});
  const std::string text = warning(many);
  EXPECT_NE(text.find("13 chord notes"), std::string::npos);
  EXPECT_NE(text.find("s.abp:10: "), std::string::npos);
  EXPECT_EQ(text.find("s.abp:11: "), std::string::npos);
  EXPECT_NE(text.find("... and 3 more\n"), std::string::npos);
}

}  // namespace
}  // namespace tnv
