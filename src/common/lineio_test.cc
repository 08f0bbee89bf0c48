#include "common/lineio.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tnv {
namespace {

TEST(ReadLine, ReadsWholeLinesWhateverTheirLength) {
  const std::string longline(100000, 'y');
  const std::string text = longline + "\r\nz\rw";
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  std::string line;
  std::vector<std::string> got;
  while (read_line(in, line)) got.push_back(line);
  std::fclose(in);
  EXPECT_EQ(got, (std::vector<std::string>{longline + "\r\n", "z\r", "w"}));
}

// The lines of a text as LineReader gives them, and as read_line and cut_at_eol give them.
std::vector<std::string> lines_in_blocks(const std::string& text) {
  FILE* in = text.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  LineReader reader(in);
  std::vector<std::string> got;
  for (std::string_view line; reader.next(line);) got.emplace_back(line);
  std::fclose(in);
  return got;
}
std::vector<std::string> lines_one_by_one(const std::string& text) {
  FILE* in = text.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  std::vector<std::string> got;
  for (std::string line; read_line(in, line);) {
    cut_at_eol(line);
    got.push_back(line);
  }
  std::fclose(in);
  return got;
}

TEST(LineReader, GivesTheLinesOfReadLineWithoutTheirEnds) {
  EXPECT_EQ(lines_in_blocks("a\nb\r\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(lines_in_blocks("\n\r\r\n\n"), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(lines_in_blocks(""), std::vector<std::string>{});
  EXPECT_EQ(lines_in_blocks("x\r"), std::vector<std::string>{"x"});
  // Lines ended by CR alone before an LF further on, many of them across blocks.
  std::string crs = "one\rtwo\r\nthree\rfour\nfive\r";
  for (int i = 0; i < 100000; i++) crs += "ab\r";
  crs += "x\ny\rz";
  EXPECT_EQ(lines_in_blocks(crs), lines_one_by_one(crs));
  // Line ends of each kind on both sides of the places where blocks of input meet, and lines far
  // longer than a block.
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    for (const size_t at : {65533, 65534, 65535, 65536, 131071, 131072, 300000}) {
      const std::string text =
          std::string(at, 'y') + end + "z" + end + std::string(at, 'w') + end + end + "v";
      EXPECT_EQ(lines_in_blocks(text), lines_one_by_one(text)) << at << " " << end.size();
    }
  }
}

TEST(WhiteSpace, Espacos) {
  EXPECT_EQ(espacos(""), 1);
  EXPECT_EQ(espacos(" "), 1);
  EXPECT_EQ(espacos("\t\r\n"), 1);
  EXPECT_EQ(espacos(" a"), 0);
  EXPECT_EQ(espacos("\xa0"), 0);
}

}  // namespace
}  // namespace tnv
