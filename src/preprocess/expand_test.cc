#include "preprocess/expand.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sagittal/sagmacro.h"
#include "sagittal/sagtext.h"

namespace tnv {
namespace {

using Defs = std::vector<std::pair<const char*, const char*>>;

// Settings and the run's own state, as main owns them.
struct SettingsAndRun {
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

// Settings with the defaults and a macro table filled by hand.
SettingsAndRun with_table(const Defs& defs) {
  SettingsAndRun made;
  auto& [s, r] = made;
  for (const auto& [name, value] : defs) {
    r->macros.macrodef[static_cast<size_t>(r->macros.nmacrodefs)].name = name;
    r->macros.macrodef[static_cast<size_t>(r->macros.nmacrodefs)].value = value;
    r->macros.nmacrodefs++;
  }
  return made;
}

// A letter followed by a number, appended rather than written "n" + std::to_string(i), which GCC 12
// at -O2 and above flags with a false -Wrestrict.
std::string numbered(char letter, int i) {
  std::string out(1, letter);
  out += std::to_string(i);
  return out;
}

std::string expand(const Settings& s, const MacroTable& macros, std::string_view line) {
  const MacroIndex index(macros);
  std::string out = "kept:";
  expand_macros(s, index, line, out);
  EXPECT_EQ(out.substr(0, 5), "kept:") << "the output is appended to";
  return out.substr(5);
}

const Defs k_table = {{"C5", "=C"},      {"E5", "=E"}, {"x", ""},      {"ref", "[C5]"},
                      {"Tuning 19", ""}, {"E5", "_E"}, {"x", "later"}, {"^C", "^C"}};

TEST(ExpandMacros, DefaultDelimiters) {
  const auto [s, r] = with_table(k_table);
  const std::pair<const char*, const char*> cases[] = {
      {"[C5]2 [D5]", "=C2 [D5]"},      // unknown reference stays, delimiters included
      {"A[C5][E5]B", "A=C=EB"},        // two references in one line
      {"[E5]", "=E"},                  // the first definition of a name wins
      {"[x] [x]", "[x] [x]"},          // an empty value counts as absent, and shadows a later one
      {"[ref]", "[C5]"},               // values are never scanned again
      {"[Tuning 19]", "[Tuning 19]"},  // the tuning name's entry has an empty value
      {"[[C5]", "[=C"},                // after an unknown name the scan goes on behind the "["
      {"[D5[C5]]", "[D5=C]"},          // the name ends at the first "]"
      {"  [C5] ", "  =C "},            // leading white space stays
      {"A[]", "A[]"},                  // nothing but the two delimiters left: copied
      {"[C5", "[C5"},                  // no right delimiter at all
      {"] [C5", "] [C5"},              // a "]" before only: no reference, the rest is text
      {"[C5] [E5", "=C [E5"},          // the same after a reference
      {"[x] [C5", "[x] [C5"},          // and after an unknown name
      {"[[C5", "[[C5"},                // a left delimiter inside the unclosed name
      {"", ""},                        // empty line
      {"[c5] [C5 ]", "[c5] [C5 ]"},    // names compare exactly, case and blanks included
      {"[^C]", "^C"},                  // an ABC accidental name
      {"plain text", "plain text"},
  };
  for (auto [line, want] : cases) EXPECT_EQ(expand(*s, r->macros, line), want) << line;
}

TEST(ExpandMacros, DelimitersInForce) {
  const auto [s, r] = with_table(k_table);
  s->leftd = "<";
  s->rightd = ">";
  EXPECT_EQ(expand(*s, r->macros, "<C5> [C5] <D5>"), "=C [C5] <D5>");
  s->leftd = "{{";
  s->rightd = "}}";
  EXPECT_EQ(expand(*s, r->macros, "{{C5}}{{E5}}{{C5}"), "=C=E{{C5}");
  EXPECT_EQ(expand(*s, r->macros, "{{{C5}}"),
            "{{{C5}}");  // the name "{C5" is unknown; the scan resumes past "{{"
}

TEST(ExpandMacros, EmptyRightDelimiterGivesEmptyNames) {
  auto [s, r] = with_table(k_table);
  s->rightd = "";
  EXPECT_EQ(expand(*s, r->macros, "a[C5]b["), "a[C5]b[");
  SettingsAndRun next = with_table({{"", "X"}, {"C5", "=C"}});
  s = std::move(next.s);
  r = std::move(next.r);
  s->rightd = "";
  EXPECT_EQ(expand(*s, r->macros, "a[C5]b[[c"), "aXC5]bXXc");
}

TEST(ExpandMacros, EmptyLeftDelimiterLeavesTheLine) {
  auto [s, r] = with_table({{"", "X"}, {"C5", "=C"}});
  s->leftd = "";
  s->rightd = "";
  EXPECT_EQ(expand(*s, r->macros, "[C5] C5 x"), "[C5] C5 x");
  s->rightd = "]";
  EXPECT_EQ(expand(*s, r->macros, "[C5] C5 x"), "[C5] C5 x");
}

TEST(ExpandMacros, LongLinesAndNamesAreNeverCut) {
  const auto [s, r] = with_table(k_table);
  std::string line, want;
  for (int i = 0; i < 5000; i++) line += "[C5] [D5] ", want += "=C [D5] ";
  EXPECT_EQ(expand(*s, r->macros, line), want);
  // A name longer than any table name is text, however it begins.
  const std::string name = "[C5" + std::string(70, ' ') + "]";
  EXPECT_EQ(expand(*s, r->macros, name), name);
}

TEST(ExpandMacros, RunsOfDelimitersScanInLinearTime) {
  // Every "[" opens a name reaching the far "]": each must not search the line again.
  const auto [s, r] = with_table(k_table);
  const std::string line = std::string(400000, '[') + "C5]" + std::string(400000, ']');
  EXPECT_EQ(expand(*s, r->macros, line), std::string(399999, '[') + "=C" + std::string(400000, ']'));
}

TEST(ExpandMacros, TableWithNoEntriesOrAFullOne) {
  auto [s, r] = with_table({});
  EXPECT_EQ(expand(*s, r->macros, "[C5]"), "[C5]");
  r->macros.nmacrodefs = 100000;  // out of range: only the table's own entries are indexed
  EXPECT_EQ(MacroIndex(r->macros).entries(), 4096);
}

TEST(ExpandMacros, SagittalNamesAsWrittenFirst) {
  // ABC names are found as they are, even where Sagittal columns are in use.
  const auto [s, r] = with_table({{"^C", "^C"}, {"=C", "=C"}, {"C.1", "c"}, {"C/|\\", "^/168C"}});
  s->usingsagittalalias = 1;
  EXPECT_EQ(expand(*s, r->macros, "[^C] [=C] [C.1]"), "^C =C c");
  std::string probe = "/|\\C5";
  if (!normalizesagittal(*s, probe)) GTEST_SKIP() << "Sagittal pitch names are not normalised yet";
  // Another order of the same Sagittal pitch is found through its normalised form.
  EXPECT_EQ(expand(*s, r->macros, "[/|\\C5] [C/|\\]"), "^/168C ^/168C");
  s->usingsagittalalias = 0;
  EXPECT_EQ(expand(*s, r->macros, "[/|\\C5]"), "[/|\\C5]");
}

// What the two ways of converting Sagittal references give for a line: the text, and for each
// reference left as written its content with the quotes, percent signs and backslashes before it
// (what decides whether it stands in an annotation or a comment).
struct Converted {
  std::string text;
  std::vector<std::string> left;
  bool operator==(const Converted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Converted& c) {
  os << '"' << c.text << '"';
  for (const std::string& l : c.left) os << " {" << l << '}';
  return os;
}

LeftAsWritten recorder(std::vector<std::string>& left) {
  return [&left](std::string_view text, size_t open, std::string_view content) {
    std::string marks;
    for (const char c : text.substr(0, open))
      if (c == '"' || c == '%' || c == '\\') marks += c;
    left.push_back(marks + "|" + std::string(content));
  };
}

Converted two_steps(const Settings& s, RunState& r, const MacroIndex& index, std::string_view line,
                    Target target) {
  Converted c;
  const DegreeName name = [](std::string& text, int d) { text = numbered('d', d); };
  const LeftAsWritten left = recorder(c.left);
  expand_macros(s, index, line, c.text);
  sagittalprocmac(s, r, c.text, target, name, &left);
  return c;
}

Converted one_pass(const Settings& s, RunState& r, const MacroIndex& index, std::string_view line,
                   Target target, SagittalNotes& notes) {
  Converted c;
  const DegreeName name = [](std::string& text, int d) { text = numbered('d', d); };
  const LeftAsWritten left = recorder(c.left);
  expand_macros_and_sagittal(s, r, index, line, c.text, SagittalRefs{target, name, left, notes});
  return c;
}

TEST(ExpandMacrosAndSagittal, SameAsTheTwoSteps) {
  auto [s, r] = with_table({{"C5", "=C"}, {"a", "^c'"}, {"1 [a", "_E"}, {"x", ""}});
  s->denominator = 8;
  const MacroIndex index(r->macros);
  ASSERT_TRUE(converts_in_one_pass(*s, index));
  const char* const lines[] = {
      "[C5] [/|\\C5] [zz] [a]2",
      "|[1 [a] [/|\\C5] :|[2 [C5] |]",   // a name holding a "[" (the ending), with a reference inside
      "|[1 [/|\\C5] [b C4] :|[2 [C5]]",  // the same with Sagittal references only
      "[1 [a]] [C4]",                    // the inner reference takes the "]": "1 ^c'" is read next
      "[x [/|\\C5] \"[q]\" [q] % [r]",   // annotations and comments before references left as written
      "[[[/|\\C5]",
      "[",
      "[]",
      "a[]",
      "[C5",
      "]]][[[",
      "",
  };
  for (const Target target : {Target::postscript, Target::midi}) {
    SagittalNotes probe;
    ASSERT_NE(one_pass(*s, *r, index, "[/|\\C5]", target, probe).text, "[/|\\C5]")
        << "the pitch is converted";
  }
  for (const char* line : lines) {
    for (const Target target : {Target::postscript, Target::midi}) {
      SagittalNotes notes;
      EXPECT_EQ(one_pass(*s, *r, index, line, target, notes), two_steps(*s, *r, index, line, target)) << line;
    }
  }
  // Random lines of the pieces that matter: delimiters, names in and out of the table, Sagittal
  // pitches, quotes, comments, escapes and blanks.
  const char* const pieces[] = {"[",  "]", "C5", "a", "1 ", "/|\\C5", "b C4",
                                "\"", "%", "\\", " ", "x",  "[a]",    "[C5]"};
  std::mt19937 random(7);
  SagittalNotes notes, midi_notes;
  for (int n = 0; n < 20000; n++) {
    std::string line;
    const int size = static_cast<int>(random() % 12);
    for (int k = 0; k < size; k++) line += pieces[random() % std::size(pieces)];
    // One memory of notes for each target, as a run has.
    const Target target = n % 2 == 0 ? Target::postscript : Target::midi;
    SagittalNotes& known = n % 2 == 0 ? notes : midi_notes;
    EXPECT_EQ(one_pass(*s, *r, index, line, target, known), two_steps(*s, *r, index, line, target)) << line;
  }
}

TEST(ExpandMacrosAndSagittal, TellsWhetherTheTextMayHoldACodeForm) {
  // Code forms need an accidental sign right before a "/": from the line, a value or a note.
  const auto with = [](const Defs& defs, std::string_view line, Target target = Target::midi) {
    auto [s, r] = with_table(defs);
    s->denominator = 8;
    const MacroIndex index(r->macros);
    std::string out;
    std::vector<std::string> left;
    const DegreeName name = [](std::string&, int) {};
    SagittalNotes notes;
    return expand_macros_and_sagittal(*s, *r, index, line, out,
                                      SagittalRefs{target, name, recorder(left), notes});
  };
  const Defs plain = {{"C5", "=C"}, {"a", "^3/4c'"}};
  EXPECT_FALSE(with(plain, "[C5]3/2 [a]/2 [zz] x/"));
  EXPECT_TRUE(with(plain, "[C5] ^/168C"));
  EXPECT_TRUE(with(plain, "[C5]_/ x"));
  EXPECT_TRUE(with({{"C5", "=C"}, {"v", "c^"}}, "[C5]"));  // a value that ends with a sign
  EXPECT_TRUE(with({{"C5", "=C"}, {"v", "/2"}}, "[C5]"));  // or begins with "/"
  EXPECT_TRUE(with({{"C5", "=C"}, {"v", "=/134B"}}, "[C5]"));
  EXPECT_FALSE(with(plain, "[/|\\C5]3/2", Target::midi));
  EXPECT_TRUE(with(plain, "[/|\\C5]3/2", Target::postscript));  // the note ^/168C
}

TEST(ExpandMacrosAndSagittal, OnlyWhereValuesAndDelimitersAllowIt) {
  const Defs allowed = {{"C5", "=C"}, {"a", "^3/4c'"}};
  EXPECT_TRUE(converts_in_one_pass(*with_table(allowed).s, MacroIndex(with_table(allowed).r->macros)));
  for (const char* value : {"[C]", "c]", "\"c\"", "c%", "c\\"}) {
    const auto [s, r] = with_table({{"C5", "=C"}, {"a", value}});
    EXPECT_FALSE(converts_in_one_pass(*s, MacroIndex(r->macros))) << value;
  }
  auto [s, r] = with_table(allowed);
  s->leftd = "{{";
  s->rightd = "}}";
  EXPECT_FALSE(converts_in_one_pass(*s, MacroIndex(r->macros)));
  s->leftd = "<";
  s->rightd = ">";
  EXPECT_TRUE(converts_in_one_pass(*s, MacroIndex(r->macros)));
}

// The body lines through the accidental pass after the expansion: with the notes placed by
// expand_macros_placing_notes taken as read, or all read again from the text.
std::string through_pass(const Settings& s, const MacroIndex& index, const std::vector<std::string>& lines,
                         bool placed) {
  AccidentalPass accidentals;
  std::string out;
  std::vector<PlacedNote> notes;
  for (const std::string& line : lines) {
    std::string text = "kept:";
    const size_t start = text.size();
    if (placed) {
      expand_macros_placing_notes(s, index, line, text, nullptr, notes);
      for (const PlacedNote& note : notes) EXPECT_EQ(note.at + note.note.length <= text.size(), true) << line;
    } else {
      expand_macros(s, index, line, text);
      notes.clear();
    }
    accidentals.line(text, start, true, notes);
    out += text.substr(start) + "\n";
  }
  return out;
}

TEST(ExpandMacrosPlacingNotes, ThePassReadsTheTextAlike) {
  // Values that are one note, and others; text around them that joins them to what is before or
  // after (signs, octave marks), or hides them (annotations, decorations, comments, inline fields).
  auto [s, r] = with_table({{"a", "^983/4096c'"},
                            {"b", "=C"},
                            {"c", "_/E,"},
                            {"d", "^^F"},
                            {"e", "c"},
                            {"f", "[CE]"},
                            {"g", "^"},
                            {"h", "__/4G"},
                            {"i", "^1/2c,,'"},
                            {"j", "C D"},
                            {"k", "=3/4A"},
                            {"l", "^/168B"}});
  const MacroIndex index(r->macros);
  {
    std::vector<PlacedNote> notes;
    std::string out;
    expand_macros_placing_notes(*s, index, "[a]2 [f] [j][b]", out, nullptr, notes);
    EXPECT_EQ(out, "^983/4096c'2 [CE] C D=C");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].at, 0u);
    EXPECT_EQ(notes[0].note.length, 11u);
    EXPECT_EQ(notes[0].note.sign_length, 9u);
    EXPECT_EQ(notes[1].at, 21u);
  }
  const char* const pieces[] = {
      "[a]", "[b]", "[c]", "[d]", "[e]", "[f]", "[g]",   "[h]",   "[i]",   "[j]", "[k]", "[l]", "[zz]",
      "^",   "_",   "=",   "'",   ",",   "|",   "::",    "(3::2", "[",     "]",   "\"",  "!",   "{",
      "}",   "&",   "%",   " ",   "/2",  "3",   "[K:D]", "[V:2]", "[V:1]", "C",   "^C",  "+"};
  std::mt19937 random(11);
  for (int tune = 0; tune < 300; tune++) {
    std::vector<std::string> lines = {"X:1", "K:C"};
    for (int n = 0; n < 12; n++) {
      std::string line;
      const int size = static_cast<int>(random() % 24);
      for (int k = 0; k < size; k++) line += pieces[random() % std::size(pieces)];
      lines.push_back(line);
    }
    const std::string read = through_pass(*s, index, lines, false);
    ASSERT_EQ(through_pass(*s, index, lines, true), read) << read;
  }
  // A long line: the notes placed stop at a few thousand, and the pass reads the rest alike.
  std::string line;
  for (int n = 0; n < 6000; n++) line += n % 3 == 0 ? "[b][c] |" : "[b][a][k][d]";
  std::vector<PlacedNote> notes;
  std::string out;
  expand_macros_placing_notes(*s, index, line, out, nullptr, notes);
  EXPECT_LT(notes.size(), 6000u);
  const std::vector<std::string> lines = {"X:1", "K:C", line};
  EXPECT_EQ(through_pass(*s, index, lines, true), through_pass(*s, index, lines, false));
}

}  // namespace
}  // namespace tnv
