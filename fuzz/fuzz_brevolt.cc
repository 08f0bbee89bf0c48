// Feeds arbitrary ABC text to brevolt in both modes (Sagittal macro references, and split chords).
// Each input line must give exactly one output line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brevolt/convert.h"
#include "brevolt/settings.h"
#include "fuzz/fuzz_common.h"

namespace {

// Lines of text as the line reader sees them: ended by LF, CR LF or CR, or by the end of input.
size_t count_lines(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
    if (text[i] == '\r' || text[i] == '\n') n++;
  }
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') n++;
  return n;
}

size_t count_newlines(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Converts text in one mode; returns what was written.
std::string convert(std::string& text, bool split) {
  tnv::bv::Settings s;
  s.to_sagittal = split ? 0 : 1;
  s.split_chords = split ? 1 : 0;
  tnv::fuzz::MemoryOutput out;
  FILE* in = tnv::fuzz::read_stream(text);
  if (!in) std::abort();
  tnv::bv::abc2macro(s, in, out.file());
  std::fclose(in);
  return std::string(out.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(tnv::fuzz::as_text(data, size));
  const size_t lines = count_lines(text);
  for (bool split : {false, true})
    if (count_newlines(convert(text, split)) != lines) std::abort();
  return 0;
}
