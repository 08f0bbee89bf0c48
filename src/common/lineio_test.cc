#include "common/lineio.h"

#include <gtest/gtest.h>

#include <string>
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

// The lines of text as read_line gives them, and as a LineReader with blocks of the given size does.
std::vector<std::string> lines_by_char(const std::string& text) {
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (text.empty()) in = std::tmpfile();
  std::string line;
  std::vector<std::string> got;
  while (read_line(in, line)) got.push_back(line);
  std::fclose(in);
  return got;
}

std::vector<std::string> lines_by_block(const std::string& text, size_t block) {
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (text.empty()) in = std::tmpfile();
  LineReader reader(in, block);
  std::string line;
  std::vector<std::string> got;
  while (reader.next(line)) got.push_back(line);
  std::fclose(in);
  return got;
}

TEST(LineReader, GivesTheLinesOfReadLineWhereverTheBlocksEnd) {
  const std::string texts[] = {
      "",
      "a",
      "a\n",
      "\n\n",
      "ab\ncd\r\nef\rgh",
      "x\r",
      "x\r\n",
      "\r\r\n\n\r",
      "one\rtwo\rthree\rfour\nfive\r\nsix",  // lines ended by CR before an LF further on
      std::string(1000, 'y') + "\r\nz\rw",
      std::string("nul\0byte\n", 9) + "end"};
  for (const std::string& text : texts)
    for (size_t block : {1, 2, 3, 5, 64, 65536})
      EXPECT_EQ(lines_by_block(text, block), lines_by_char(text)) << block;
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
