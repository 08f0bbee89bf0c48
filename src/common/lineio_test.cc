#include "common/lineio.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tnv {
namespace {

// Feeds text through a stream and collects what successive fgetline calls return.
std::vector<std::string> pieces(const std::string& text, int capacity) {
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (text.empty()) in = std::tmpfile();
  std::vector<std::string> out;
  std::vector<char> buf(static_cast<size_t>(capacity));
  while (fgetline(buf.data(), capacity, in)) out.emplace_back(buf.data());
  std::fclose(in);
  return out;
}

TEST(Fgetline, LineEndsAreKept) {
  EXPECT_EQ(pieces("a\nb\r\nc\rd", 128), (std::vector<std::string>{"a\n", "b\r\n", "c\r", "d"}));
  EXPECT_EQ(pieces("\n\n", 128), (std::vector<std::string>{"\n", "\n"}));
  EXPECT_EQ(pieces("", 128), std::vector<std::string>{});
  EXPECT_EQ(pieces("x\r", 128), std::vector<std::string>{"x\r"});
}

TEST(Fgetline, LongLinesComeInPiecesOfCapacityMinusOne) {
  const std::string line(200, 'x');
  EXPECT_EQ(pieces(line + "\n", 128),
            (std::vector<std::string>{std::string(127, 'x'), std::string(73, 'x') + "\n"}));
  // A line of exactly n-1 characters fills the buffer; its line end follows alone.
  EXPECT_EQ(pieces("abc\n", 4), (std::vector<std::string>{"abc", "\n"}));
  // A CR in the last free position: the LF after it comes back alone.
  EXPECT_EQ(pieces("ab\r\n", 4), (std::vector<std::string>{"ab\r", "\n"}));
}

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

TEST(WhiteSpace, EspacosAndIseol) {
  EXPECT_EQ(espacos(""), 1);
  EXPECT_EQ(espacos(" "), 1);
  EXPECT_EQ(espacos("\t\r\n"), 1);
  EXPECT_EQ(espacos(" a"), 0);
  EXPECT_EQ(espacos("\xa0"), 0);
  EXPECT_EQ(iseol('\n'), 1);
  EXPECT_EQ(iseol('\r'), 1);
  EXPECT_EQ(iseol(EOF), 0);
  EXPECT_EQ(iseol('a'), 0);
}

}  // namespace
}  // namespace tnv
