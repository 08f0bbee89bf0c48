#pragma once

// Helpers of the unit tests: what a writer puts into a FILE*, and a FILE* that reads given text.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tnv::testing_support {

/// Everything that write(FILE*) writes: it writes into a temporary file, which is read back whole.
template <class Write>
std::string captured(Write&& write) {
  FILE* f = std::tmpfile();
  write(f);
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

/// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// A temporary file that holds text, read from its start; the caller closes it.
inline FILE* stream_of(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

}  // namespace tnv::testing_support
