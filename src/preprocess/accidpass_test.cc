#include "preprocess/accidpass.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tnv {
namespace {

// The lines of text after the pass, joined by line ends.
std::string pass(const std::string& text) {
  AccidentalPass accidentals;
  std::istringstream in(text);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    accidentals.line(line);
    out += line + "\n";
  }
  return out;
}

// A tune with the key and the body lines.
std::string tune(const std::string& key, const std::string& body) {
  return "X:1\nT:t\nK:" + key + "\n" + body + "\n";
}

TEST(AccidSign, SignsOfOnePitchCompareEqual) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"=C", "^/144C", true},       {"^C", "^/196C", true},      {"^C", "^/253C", true},
      {"_C", "_/92C", true},        {"__C", "_/40C", true},      {"^^C", "^/248C", true},
      {"^2/4C", "^1/2C", true},     {"^/C", "^1/2C", true},      {"^64/256C", "^1/4C", true},
      {"^0/4C", "=C", true},        {"^/168C", "^/154C", false}, {"^3/4C", "^C", false},
      {"_1/4C", "^1/4C", false},    {"_/134C", "^/134C", false}, {"^C", "_C", false},
      {"^/168C", "^1/168C", false}, {"^3/6C", "^1/2C", true},    {"^12/18C", "^2/3C", true},
      {"^45/75C", "^3/5C", true},   {"^2/6C", "^1/2C", false},
  };
  for (const auto& c : cases) {
    AccidSign a = 0;
    AccidSign b = 0;
    ASSERT_GT(read_accid_sign(c.a, a), 0u) << c.a;
    ASSERT_GT(read_accid_sign(c.b, b), 0u) << c.b;
    EXPECT_EQ(a == b, c.same) << c.a << " " << c.b;
  }
}

TEST(AccidSign, LengthStopsAtTheLetterAndOddSignsAreOpaque) {
  const std::pair<const char*, size_t> lengths[] = {{"^/168C", 5}, {"_3/4d", 4}, {"^^c", 2},
                                                    {"=E", 1},     {"C", 0},     {"^/c", 2}};
  for (auto [text, length] : lengths) {
    AccidSign sign = 0;
    EXPECT_EQ(read_accid_sign(text, sign), length) << text;
  }
  // Runs of digits too long to be read, also past what any integer holds.
  const std::string digits(40, '4');
  const std::string opaque[] = {"=3/4C",
                                "^3C",
                                "^^1/2C",
                                "==C",
                                "^1/0C",
                                "^1234567890/4C",
                                "^" + digits + "/4C",
                                "_/1" + digits + "8D"};
  for (const std::string& text : opaque) {
    AccidSign sign = 0;
    read_accid_sign(text, sign);
    EXPECT_EQ(sign, k_opaque_sign) << text;
  }
}

TEST(KeySignature, MajorMinorModesAndExplicitSigns) {
  // The signs of A to G as text: ^ sharp, _ flat, = natural.
  const auto signs = [](const std::array<AccidSign, 7>& key) {
    std::string text;
    for (const AccidSign s : key) text += s == 0 ? '=' : (s > 0 ? '^' : '_');
    return text;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"C", "======="},
      {"G", "=====^="},
      {"D", "==^==^="},
      {"Bb", "=_==_=="},
      {"Em", "=====^="},
      {"D dorian", "======="},
      {"Ador", "=====^="},
      {"F#m", "==^==^^"},
      {"Gmix", "======="},
      {"C#", "^^^^^^^"},
      {"Cb", "_______"},
      {"none", "======="},
      {"C exp ^f _b", "=_===^="},
      {"D ^g", "==^==^^"},
      {"G clef=bass", "=====^="},
      {"Ebm", "_____=_"},
      {" Eb % key signature", "__==_=="},
  };
  for (auto [field, expected] : cases) {
    std::array<AccidSign, 7> key{};
    EXPECT_EQ(read_key_signature(field, key), KeyRead::key) << field;
    EXPECT_EQ(signs(key), expected) << field;
  }
  std::array<AccidSign, 7> key{};
  EXPECT_EQ(read_key_signature("clef=bass", key), KeyRead::none);
  EXPECT_EQ(read_key_signature("bass", key), KeyRead::none);
  for (const char* field : {"HP", "Hp", "H", "G#", "Xyz", "C *"})
    EXPECT_EQ(read_key_signature(field, key), KeyRead::unknown) << field;
}

TEST(AccidentalPass, DropsSignsTheKeyAndTheBarGive) {
  const std::pair<std::string, std::string> cases[] = {
      // The natural of the key goes, the altered note after it stays, and the natural again.
      {"=C ^/168C ^/168C =C | =C", "C ^/168C C =C | C"},
      // A bar line forgets; another octave is another note.
      {"^/168C | ^/168C =c ^/168c", "^/168C | ^/168C c ^/168c"},
      // Fractions of one pitch in other spellings are the same sign.
      {"^1/4D ^64/256D _1/4D", "^1/4D D _1/4D"},
      // "::" ends the bar, but not in the head of a tuplet.
      {"^C ::^C", "^C ::^C"},
      {"^C (3::2^C^C^C", "^C (3::2CCC"},
      {"^C (3:2:^C^C^C", "^C (3:2:CCC"},
      {"^C (3::^C^C^C", "^C (3::CCC"},
      {"^C (12::^C", "^C (12::C"},
      {"^C c::^C", "^C c::^C"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(pass(tune("C", body)), tune("C", expected)) << body;
}

TEST(AccidentalPass, FollowsTheKeySignatureAndItsChanges) {
  // In G the sharp F is written plain, the natural one with its sign; an inline key changes it.
  EXPECT_EQ(pass(tune("G", "^/196F =F ^F | [K:F] _B =B [K:C] =B")),
            tune("G", "F =F ^F | [K:F] B =B [K:C] =B"));
  // A key line in the body holds for its voice from there on.
  EXPECT_EQ(pass(tune("C", "=F ^F |\nK:D\n^F =F ^C |")), tune("C", "F ^F |\nK:D\nF =F C |"));
}

TEST(AccidentalPass, VoicesAndOverlaysEachHaveTheirOwnBar) {
  const std::string body = "[V:1] ^C ^C | ^D\n[V:2] ^C =C ^D ^D |\n[V:1] ^D =D |";
  const std::string expected = "[V:1] ^C C | ^D\n[V:2] ^C =C ^D D |\n[V:1] D =D |";
  EXPECT_EQ(pass(tune("C", body)), tune("C", expected));
  EXPECT_EQ(pass(tune("C", "^C ^C & ^C =C ^C | ^C")), tune("C", "^C C & ^C =C ^C | ^C"));
  // Voice lines switch as inline fields do.
  EXPECT_EQ(pass(tune("C", "V:1\n^C\nV:2\n^C\nV:1\n^C |")), tune("C", "V:1\n^C\nV:2\n^C\nV:1\nC |"));
}

TEST(AccidentalPass, KeepsSignsWhoseEffectIsInDoubt) {
  const std::pair<std::string, std::string> cases[] = {
      // A grace note's sign stays, and the note after it keeps its own.
      {"{^C} ^C ^C", "{^C} ^C C"},
      // The same note twice in a chord at two pitches: both signs stay, and so does the next one's.
      {"[=C^/168C] ^/168C ^/168C", "[C^/168C] ^/168C C"},
      {"[C^C] ^C", "[C^C] ^C"},
      // At one pitch the second sign is the first again.
      {"[_B_B] _B", "[_BB] B"},
      {"[^CE^C] ^C", "[^CEC] C"},
      // A key change inside a bar leaves the bar in doubt until its end.
      {"^C [K:D] ^C ^F | ^F", "^C [K:D] ^C ^F | F"},
      // Annotations, decorations and comments are not notes.
      {"\"^C\" !=C! =C % =C", "\"^C\" !=C! C % =C"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(pass(tune("C", body)), tune("C", expected)) << body;
  // A key not read keeps every sign.
  EXPECT_EQ(pass(tune("HP", "=C ^F")), tune("HP", "=C ^F"));
}

TEST(AccidentalPass, TextOutsideATuneBodyStaysAsItIs) {
  const std::string text = "=C ^C\nX:1\nT:=C =C\n=C =C\nK:C\n%%text =C\nw: =C\n=C\n\n=C =C\n";
  EXPECT_EQ(pass(text), "=C ^C\nX:1\nT:=C =C\n=C =C\nK:C\n%%text =C\nw: =C\nC\n\n=C =C\n");
}

TEST(AccidentalPass, ManyVoicesKeepTheirSignsBeyondTheOnesFollowed) {
  std::string body;
  for (int v = 0; v < 70; v++) body += "[V:" + std::to_string(v) + "] =C =C |\n";
  const std::string out = pass(tune("C", body));
  EXPECT_NE(out.find("[V:0] C C |"), std::string::npos);
  EXPECT_NE(out.find("[V:69] =C =C |"), std::string::npos);
}

}  // namespace
}  // namespace tnv
