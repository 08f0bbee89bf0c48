#include "preprocess/unknownrefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/capture_for_tests.h"
#include "common/fatal.h"
#include "common/notice.h"
#include "common/outfile.h"
#include "preprocess/preprocess.h"
#include "tuning/scale.h"

namespace tnv {
namespace {

TEST(ReadsAsAbc, FieldsChordsEndingsAndBarLines) {
  const char* abc[] = {
      "K:G",        "V:1",     "M:3/4",       "r:remark",
      "P:A",  // inline fields: any letter and a colon
      "CEG",        "^c2e2",   "C-E-",        "C E G",
      "=C_E^^G__B", "Gb",  // chords: accidentals, lengths, ties
      "C,E'g''",    "C3/2E//", "^1/2C_/134D", "C5",
      "c'",  // octave marks, fractions, one note
      "vC",         ".C~E",    "HC",          "!trill!C+fermata+E",
      "\"Am\"CEG",  // decorations and annotations
      "(CE)",       "1",       "2",           "1,3",
      "1-2 abc :|", "|",       "|]",          "||:",  // slurs, endings, bar lines
  };
  for (const char* text : abc) EXPECT_TRUE(reads_as_abc(text)) << text;
  const char* names[] = {
      "",      "Vd",  "Dv", "Dvv",    "H",  "C#", "C^", "C.1", "zz12", "do",  "Do ", ":#F5",
      "/|\\C", "Cv4", "^",  "!trill", "C!", "v",  "K",  "Ab^", "k :",  "#C5", "C)v",
  };
  for (const char* text : names) EXPECT_FALSE(reads_as_abc(text)) << text;
}

// Settings and the run's own state, as main owns them.
struct SettingsAndRun {
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

// Settings with the defaults, a scale for directive lines to rebuild, and a macro table of the names
// given, each with a value.
SettingsAndRun with_names(const std::vector<const char*>& names) {
  SettingsAndRun made;
  auto& [s, r] = made;
  set_meantone(*s, r->memo);
  for (const char* name : names) {
    r->macros.macrodef[static_cast<size_t>(r->macros.nmacrodefs)].name = name;
    r->macros.macrodef[static_cast<size_t>(r->macros.nmacrodefs++)].value = "=C";
  }
  return made;
}

const std::vector<const char*> k_names = {"C,", "Dv,", "D,", "C",  "C^",  "C#", "Db",        "Dv",
                                          "D",  "Ev",  "E",  "C'", "Dv'", "D'", "long-name", "x"};

TEST(NearestName, OnlyAClearFavourite) {
  auto [s, r] = with_names(k_names);
  r->macros.macrodef[15].value = "";  // a definition without value is never suggested
  const std::pair<const char*, const char*> cases[] = {
      {"Vd", "Dv"},
      {"Vd'", "Dv'"},
      {"Vd,", "Dv,"},  // the swap that keeps the capital in front
      {"Dvv", "Dv"},   // Dv, and Dv' are as near, in other octaves
      {"Cx", ""},
      {"H", ""},  // several as near in the same octave
      {"zz123", ""},
      {"", ""},  // nothing near
      {"long-nmae", "long-name"},
      {"lnog-nmae", "long-name"},  // longer names allow two edits
      {"y", ""},                   // x has no value
  };
  for (const auto& [name, nearest] : cases) EXPECT_EQ(nearest_name(*s, r->macros, name), nearest) << name;
}

TEST(NearestName, TwoEditsFromSixCharactersOn) {
  // Names of up to five characters allow one edit, longer ones two: Dvvv' is two edits from Dv' and
  // gets nothing, Dvvv'' is two from Dv''.
  auto [s, r] = with_names({"Dv", "Dv'", "Dv''"});
  const std::pair<const char*, const char*> cases[] = {
      {"Dvv'", "Dv'"}, {"Dvvv'", ""}, {"Dvvv''", "Dv''"}, {"Dvvvv''", ""}};
  for (const auto& [name, nearest] : cases) EXPECT_EQ(nearest_name(*s, r->macros, name), nearest) << name;
}

// Runs preprocess over abp text (named song.abp) and returns what it wrote on standard error
// (without the include messages) and on the output (without the head).
std::pair<std::string, std::string> run(Settings& s, RunState& r, const std::string& abp, int target = 0) {
  s.abpfile = "song.abp";
  FILE* in = testing_support::stream_of(abp);
  testing::internal::CaptureStderr();
  std::string text = testing_support::captured(
      [&](FILE* out) { preprocess(s, r, in, out, target == 1 ? Target::postscript : Target::midi); });
  std::string err = testing::internal::GetCapturedStderr();
  std::fclose(in);
  discard_outputs();
  const size_t warning = err.find("\nWARNING:");
  const std::string head = std::string("#\n# File preprocessed by tonvelt ") + k_notice + "\n#\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  return {warning == std::string::npos ? "" : err.substr(warning), text.substr(head.size())};
}

// A file in a fresh folder, removed at the end of the test.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text)
      : m_folder(folder()), m_path(m_folder + "/" + name) {
    FILE* f = std::fopen(m_path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ~TempFile() {
    std::remove(m_path.c_str());
    rmdir(m_folder.c_str());
  }
  const std::string& path() const { return m_path; }

 private:
  static std::string folder() {
    char name[] = "/tmp/unknownrefs-XXXXXX";
    return mkdtemp(name);
  }
  std::string m_folder, m_path;
};

TEST(UnknownRefs, ReportsExactlyTheNamesNoDefinitionTakes) {
  auto [s, r] = with_names(k_names);
  const TempFile included("inc.abp", "%%beginps\n/x [ 1 2 ] def [Pq]\n%%endps\n[Dv] [Vd] [CEG]\r\n[Qq]");
  const std::string lines[] = {
      "X:1",                                         // 1
      "T:A title [with] brackets",                   // 2 information fields hold no notes
      "K:C",                                         // 3
      "[C]2 [Vd]2 [Dv]2 [E]2 | [Vd] [H]",            // 4 typos
      "[CEG] [^c2e2] [C-E-] [vC] [!trill!Ce] [Gb]",  // 5 chords
      "[K:G] [V:1] [M:3/4] [r:remark] [I:x y]",      // 6 inline fields
      "|[1 [C]2 :|[2 [D]2 |] [|C|] [1,3 C",          // 7 endings and bar lines
      "\"^[see]\" [C] \"[x]\"[Dvv] % [Zz] [Vd]",     // 8 annotations and comments
      "% [Zz] [Vd]",                                 // 9
      "%%text [Zz]",                                 // 10
      "[[C][E]] [Dv[E]] [] [Vd",                     // 11 a left delimiter inside, an empty name, none closed
      "%%tonvelt: include: " + included.path(),      // 12 included file
      "[/|\\C5] [x] [Vd]",                           // 13 no Sagittal processing; x is defined without value
      "%%tonvelt: unknownrefs: 0",                   // 14
      "[Vd] [Zz]",                                   // 15 not reported
      "%%tonvelt: unknownrefs: 1",                   // 16
      "[Zz]2 [Zz]",                                  // 17
  };
  r->macros.macrodef[15].value = "";
  std::string abp;
  for (const std::string& line : lines) abp += line + "\n";
  const std::string inc = included.path();
  EXPECT_EQ(run(*s, *r, abp).first,
            "\nWARNING: 10 references match no definition:\n"
            "song.abp:4: [Vd] 4 times; did you mean [Dv]?\n"
            "song.abp:17: [Zz] 2 times\n"
            "song.abp:4: [H] once\n"
            "song.abp:8: [Dvv] once; did you mean [Dv]?\n" +
                inc + ":5: [Qq] once\n" +
                "song.abp:13: [/|\\C5] once\n"
                "\n");
}

TEST(UnknownRefs, SagittalPitchesCountAsUsedWhenProcessed) {
  auto [s, r] = with_names(k_names);
  s->procsag = 1;
  const TempFile included("inc.abp", "[/|\\C5] [/|R5]\n");
  const std::string abp =
      "[/|\\C5] [\\!D] [b C] [:#F5] [C5] [K:D] [Dv] [/|Q5] [Vd]\n%%tonvelt: include: " + included.path() +
      "\n";
  for (const int target : {0, 1}) {
    for (const int procmac : {0, 1}) {
      s->procmac = procmac;
      // Without macro expansion no name is suggested.
      const std::string vd = procmac ? "[Vd] once; did you mean [Dv]?\n" : "[Vd] once\n";
      // For PostScript, the warning on code forms without the font comes first.
      const std::string expected =
          "\nWARNING: 3 references match no definition:\n"
          "song.abp:1: [/|Q5] once\n"
          "song.abp:1: " +
          vd + included.path() + ":1: [/|R5] once\n\n";
      const std::string got = run(*s, *r, abp, target).first;
      EXPECT_TRUE(got.ends_with(expected)) << got << target << procmac;
    }
  }
}

TEST(UnknownRefs, OtherDelimitersAndNoExpansion) {
  auto [s, r] = with_names(k_names);
  const std::string abp = "%%tonvelt: delim: < >\n<C> C<D>E <Vd> [Vd] {<Ev>}\n%%tonvelt: delim: none\n[Vd]\n";
  EXPECT_EQ(run(*s, *r, abp).first,
            "\nWARNING: 1 reference matches no definition:\nsong.abp:2: <Vd> once; did you mean <Dv>?\n\n");
  s->procmac = 0;  // nothing is looked up, nothing is reported
  EXPECT_EQ(run(*s, *r, "[Vd]\n").first, "");
}

TEST(UnknownRefs, MostFrequentFirstAtMostTwentyLines) {
  auto [s, r] = with_names(k_names);
  std::string abp;
  for (int i = 0; i < 25; i++) {
    for (int n = 0; n <= i % 3; n++) abp += "[Zz" + std::to_string(i) + "] ";
    abp += "\n";
  }
  const std::string report = run(*s, *r, abp).first;
  EXPECT_EQ(report.rfind("\nWARNING: 49 references match no definition:\n", 0), 0u);
  // Three times each, in the order met; then twice each, then once.
  EXPECT_NE(report.find("\nsong.abp:3: [Zz2] 3 times\nsong.abp:6: [Zz5] 3 times\n"), std::string::npos);
  EXPECT_NE(report.find("\nsong.abp:23: [Zz22] 2 times\nsong.abp:1: [Zz0] once\n"), std::string::npos);
  EXPECT_NE(report.find("\nsong.abp:10: [Zz9] once\n... and 5 more\n\n"), std::string::npos);
}

TEST(UnknownRefs, AsAnErrorTheRunEnds) {
  auto [s, r] = with_names(k_names);
  s->unknownrefs = 2;
  FILE* in = tmpfile();
  FILE* out = tmpfile();
  std::fputs("[C] [Vd]\n", in);
  std::rewind(in);
  s->abpfile = "song.abp";
  try {
    preprocess(*s, *r, in, out, Target::midi);
    ADD_FAILURE() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.status(), -1);
    EXPECT_STREQ(
        e.what(),
        "\nERROR: 1 reference matches no definition:\nsong.abp:1: [Vd] once; did you mean [Dv]?\n\n");
  }
  std::fclose(in);
  std::fclose(out);
  // Without an unknown name the run goes on.
  EXPECT_EQ(run(*s, *r, "[C] [CEG]\n").first, "");
}

TEST(UnknownRefs, TheOutputStaysAsItWas) {
  auto [s, r] = with_names(k_names);
  // Line ends of every kind, and a last line without one, in the abp file and in an included file.
  const TempFile included("inc.abp", "[Vd]\r\n[Qq]\r[Dv]\n\n[Zz]");
  const std::string abp = "[Dv] [Vd]\r\n%%tonvelt: include: " + included.path() + "\r[Vd] \"[Zz]\"";
  const std::string written = run(*s, *r, abp).second;
  const std::string inc = included.path();
  EXPECT_EQ(written, "=C [Vd]\n% (tonvelt) File `" + inc + "' included below:\n[Vd]\r\n[Qq]\r[Dv]\n\n[Zz]" +
                         "% (tonvelt) File `" + inc + "' included above.\n[Vd] \"[Zz]\"\n");
  s->unknownrefs = 0;
  EXPECT_EQ(run(*s, *r, abp).second, written);
}

}  // namespace
}  // namespace tnv
