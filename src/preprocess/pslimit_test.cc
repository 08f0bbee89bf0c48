#include "preprocess/pslimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tnv {
namespace {

// The notes ^k/den C for k from first to last, one bar.
std::string fractions(int first, int last, int den, char sign = '^') {
  std::string notes;
  for (int k = first; k <= last; k++) notes += sign + std::to_string(k) + "/" + std::to_string(den) + "C ";
  return notes + "|]";
}

std::string tune(const std::string& number, const std::string& body, const std::string& title = "t") {
  return "X:" + number + "\nT:" + title + "\nL:1/4\nK:C\n" + body + "\n";
}

// The tunes over the limits in text given whole.
std::vector<TuneOverLimit> over(const std::string& text) {
  PsAccidentalLimit limit;
  limit.text(text);
  return limit.finish();
}

TEST(PsAccidentalLimit, ThirtyOneDistinctFractionsTypesetThirtyTwoDoNot) {
  EXPECT_TRUE(over(tune("1", fractions(1, 31, 256))).empty());
  const auto tunes = over(tune("1", fractions(1, 32, 256)));
  ASSERT_EQ(tunes.size(), 1u);
  EXPECT_EQ(tunes[0].distinct, 32);
  EXPECT_EQ(tunes[0].out_of_range, "");
  // A fraction met again takes no new entry.
  EXPECT_TRUE(over(tune("1", fractions(1, 31, 97) + "\n" + fractions(1, 31, 97))).empty());
}

TEST(PsAccidentalLimit, SharpFlatAndNaturalOfOneFractionCountOnce) {
  const std::string body = fractions(1, 31, 100, '^') + fractions(1, 31, 100, '_') +
                           fractions(1, 31, 100, '=') + fractions(1, 31, 100, '^') + "^^5/100C __6/100C";
  EXPECT_TRUE(over(tune("1", body)).empty());
}

// How abcm2ps reads the fraction: a missing numerator is 1, a slash alone is /2, no slash is /1, and
// 1/1 is the plain accidental. Fractions of equal value but other terms are distinct.
TEST(PsAccidentalLimit, FractionsAreReadAsAbcm2psReadsThem) {
  struct Case {
    const char* notes;
    int distinct;
  };
  const Case cases[] = {
      {"^/C ^1/2C _/2C =1/C", 1},
      {"^1/2C ^2/4C ^4/8C", 3},
      {"^1/1C ^C _C =C ^^C __C", 0},
      {"^2C _3C", 2},
      {"^3/C ^3/2C", 1},
      {"[^1/4C_1/4E]2 {^3/4D} ^5/4", 3},
  };
  for (const Case& c : cases) {
    const auto tunes = over(tune("1", fractions(1, 32, 97) + " " + c.notes));
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0].distinct - 32, c.distinct) << c.notes;
  }
}

TEST(PsAccidentalLimit, TermsAbove256CannotBeTypeset) {
  EXPECT_TRUE(over(tune("1", "^1/256C ^256/256C _255/256C")).empty());
  const char* const bad[][2] = {{"^1/512C", "^1/512"},     {"_2650/4096G", "_2650/4096"},
                                {"^257/256C", "^257/256"}, {"=3/257C", "=3/257"},
                                {"^0/4C", "^0/4"},         {"^1/0C", "^1/0"},
                                {"__/300C", "__/300"},     {"^12345678901/4096C", "^12345678901/4096"}};
  for (const auto& b : bad) {
    // The first one met is named; what follows it in the tune is not read.
    const auto tunes = over(tune("7", std::string("^1/4C ") + b[0] + " ^1/512C ^1/8C\n^1/16C"));
    ASSERT_EQ(tunes.size(), 1u) << b[0];
    EXPECT_EQ(tunes[0].out_of_range, b[1]);
    EXPECT_EQ(tunes[0].distinct, 1);
  }
}

TEST(PsAccidentalLimit, EachTuneHasATableOfItsOwn) {
  const std::string text = "%%scale 0.8\n\n" + tune("1", fractions(1, 20, 97), "First") + "\n" +
                           tune("2", fractions(1, 20, 89), "Second") + "\n" +
                           tune(" 3 ", fractions(1, 32, 89), " Third ") + "T:Subtitle\n\n" +
                           tune("4", "^1/4C") + "X:5\nK:C\n" + fractions(1, 33, 7) + "\nX:6\nK:C\n^1/512C\n";
  const auto tunes = over(text);
  ASSERT_EQ(tunes.size(), 3u);
  EXPECT_EQ(tunes[0].number, "3");
  EXPECT_EQ(tunes[0].title, "Third");
  EXPECT_EQ(tunes[0].distinct, 32);
  EXPECT_EQ(tunes[1].number, "5");  // a new X: ends the tune before it without a blank line
  EXPECT_EQ(tunes[1].title, "");
  EXPECT_EQ(tunes[1].distinct, 33);
  EXPECT_EQ(tunes[2].number, "6");
  EXPECT_EQ(tunes[2].out_of_range, "^1/512");
}

// Only the music of a tune's body counts: not its header, fields, comments, strings, decorations,
// inline fields or PostScript and text blocks, nor anything outside a tune.
TEST(PsAccidentalLimit, OnlyTheMusicOfATuneCounts) {
  const std::string noise = "^1/3C ^1/5C ^1/7C";
  const std::string text = noise + "\nX:1\nT:" + noise + "\n" + noise + "\nK:C\n" + fractions(1, 30, 97) +
                           " \"^1/3C ^1/5C\" !^1/7C! [I:x ^1/9C] ^1/2C % ^1/11C ^1/13C\n" + "w: " + noise +
                           "\n%%postscript " + noise + "\n%%beginps\n" + noise + "\n\n" + noise +
                           "\n%%endps\n%" + noise + "\n\n" + noise + "\n";
  EXPECT_TRUE(over(text).empty());
  // The same tune with one fraction more in its music is over the limit.
  EXPECT_EQ(over(text + tune("2", fractions(1, 30, 97) + " ^1/2C ^1/3C")).size(), 1u);
}

TEST(PsAccidentalLimit, TextInPiecesWithAnyLineEnds) {
  const std::string text = tune("1", fractions(1, 32, 97)) + "\n" + tune("2", "^1/512C");
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    std::string t;
    for (char c : text) c == '\n' ? t += end : t += c;
    t.resize(t.size() - end.size());  // the last line has no line end
    // Every split into two pieces, CR LF cut in the middle included.
    for (size_t cut = 0; cut <= t.size(); cut++) {
      PsAccidentalLimit limit;
      limit.text(t.substr(0, cut));
      limit.text(t.substr(cut));
      const auto tunes = limit.finish();
      ASSERT_EQ(tunes.size(), 2u) << end.size() << " " << cut;
      EXPECT_EQ(tunes[0].distinct, 32);
      EXPECT_EQ(tunes[1].out_of_range, "^1/512");
    }
  }
  // CR LF split between two pieces is one line end, not a blank line that would end the tune.
  // The pieces are built by appending, which the optimiser of g++ 12 does not take for an
  // overlapping copy.
  PsAccidentalLimit limit;
  std::string first = "X:1\nK:C\n";
  first += fractions(1, 20, 97);
  first += "\r";
  std::string second = "\n";
  second += fractions(1, 20, 89);
  second += "\r\n";
  limit.text(first);
  limit.text(second);
  ASSERT_EQ(limit.finish().size(), 1u);
}

TEST(PsAccidentalLimit, KeepsTheTunesTheWarningNamesAndCountsTheOthers) {
  PsAccidentalLimit limit;
  for (int i = 1; i <= 25; i++) limit.text(tune(std::to_string(i), fractions(1, 32, 256)) + "\n");
  const auto tunes = limit.finish();
  ASSERT_EQ(tunes.size(), 10u);
  EXPECT_EQ(tunes[9].number, "10");
  EXPECT_EQ(limit.over_count(), 25u);
  EXPECT_NE(ps_limit_warning(tunes, limit.over_count())
                .find("X:10 T:t: 32 distinct fractions\n           and 15 more"),
            std::string::npos);
}

TEST(PsLimitWarning, NamesTheTunesAndTheCures) {
  EXPECT_EQ(ps_limit_warning({}), "");
  const std::vector<TuneOverLimit> one = {{"1", "Seventeen", 40, "^2650/4096"}};
  EXPECT_EQ(ps_limit_warning(one),
            "\nWARNING: abcm2ps cannot typeset the microtonal accidentals of this tune:\n"
            "           X:1 T:Seventeen: a numerator or denominator above 256 "
            "(^2650/4096)\n"
            "         In one tune abcm2ps draws at most 31 distinct fractions n/d (^n/d,\n"
            "         _n/d and =n/d count once), with n and d from 1 to 256. Cures: in a\n"
            "         FOR_PS block of the tuning, `abcm2ps: 4' (eighth tones); or a\n"
            "         Sagittal tuning tunings/edoN.txt (installed in share/tonvelt/tunings) with -e.\n\n");
  std::vector<TuneOverLimit> many;
  for (int i = 1; i <= 12; i++)
    many.push_back({std::to_string(i), i == 2 ? "Two" : "", 32 + i, i == 3 ? "_1/512" : ""});
  const std::string w = ps_limit_warning(many);
  EXPECT_NE(
      w.find("of these tunes:\n           X:1: 33 distinct fractions\n           X:2 T:Two: 34 distinct"),
      std::string::npos);
  EXPECT_NE(
      w.find("\n           X:3: a numerator or denominator above 256 (_1/512)\n           X:4: 36 distinct"),
      std::string::npos);
  EXPECT_NE(w.find("\n           X:10: 42 distinct fractions\n           and 2 more tunes\n"),
            std::string::npos);
  EXPECT_EQ(w.find("X:11"), std::string::npos);
}

}  // namespace
}  // namespace tnv
