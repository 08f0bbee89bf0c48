// Helpers shared by the fuzz targets: fresh settings for every input, and input split into parts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "settings/runstate.h"
#include "settings/settings.h"

namespace tnv::fuzz {

/// The settings of a run that has just started: every field at its default. The same object is
/// handed out for every input, reset each time.
inline Settings& fresh_settings() {
  static const std::unique_ptr<const Settings> pristine = std::make_unique<const Settings>();
  static const std::unique_ptr<Settings> current = std::make_unique<Settings>();
  *current = *pristine;
  return *current;
}

/// The state of a run that has just started, beside fresh_settings: the same object for every
/// input, reset each time.
inline RunState& fresh_run() {
  static const std::unique_ptr<const RunState> pristine = std::make_unique<const RunState>();
  static const std::unique_ptr<RunState> current = std::make_unique<RunState>();
  *current = *pristine;
  return *current;
}

/// The fuzz input as text.
inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// A tuning for a target: its option lines, then scale lines "0 N0", "1 N1", ... for the degrees
/// its size asks for (an input with fewer scale lines than its size is cut to their number).
inline std::string tuning_text(std::string_view options, int degrees) {
  std::string text(options);
  for (int d = 0; d < degrees; d++) text += std::to_string(d) + " N" + std::to_string(d) + "\n";
  return text;
}

/// Takes the first byte of the input (0 when there is none) and drops it from text.
inline unsigned take_byte(std::string_view& text) {
  if (text.empty()) return 0;
  const auto byte = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  return byte;
}

/// A stream that reads text (which must outlive it); an empty text reads as /dev/null, since an
/// empty memory stream cannot be opened. nullptr when the stream cannot be opened.
inline FILE* read_stream(std::string& text) {
  if (text.empty()) return std::fopen("/dev/null", "r");
  return fmemopen(text.data(), text.size(), "r");
}

/// The output stream of a target: everything written is thrown away.
inline FILE* null_output() {
  static FILE* out = std::fopen("/dev/null", "w");
  return out;
}

/// An output stream that keeps what is written to it in memory.
class MemoryOutput {
 public:
  MemoryOutput() : m_file(open_memstream(&m_buf, &m_len)) {
    if (!m_file) std::abort();
  }
  ~MemoryOutput() {
    std::fclose(m_file);
    std::free(m_buf);
  }
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;
  FILE* file() { return m_file; }
  /// Everything written so far.
  std::string_view text() {
    std::fflush(m_file);
    return {m_buf, m_len};
  }

 private:
  char* m_buf = nullptr;
  size_t m_len = 0;
  FILE* m_file;
};

namespace detail {
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool is_letter(char c) { return lower(c) >= 'a' && lower(c) <= 'z'; }
// Whether word (lower case, three letters) stands at i of text, in any case.
inline bool word_at(std::string_view text, size_t i, std::string_view word) {
  for (size_t k = 0; k < word.size(); k++)
    if (i + k >= text.size() || lower(text[i + k]) != word[k]) return false;
  return true;
}
}  // namespace detail

/// True when the input could itself carry a "nan" or "inf" into the output (in any case).
inline bool mentions_nonfinite(std::string_view input) {
  for (size_t i = 0; i < input.size(); i++)
    if (detail::word_at(input, i, "nan") || detail::word_at(input, i, "inf")) return true;
  return false;
}

/// True when the output holds a number that is not finite as printf writes it: "nan" or "inf"
/// (any case) standing apart from letters.
inline bool writes_nonfinite(std::string_view output) {
  for (size_t i = 0; i < output.size(); i++) {
    if (!detail::word_at(output, i, "nan") && !detail::word_at(output, i, "inf")) continue;
    const bool apart_before = i == 0 || !detail::is_letter(output[i - 1]);
    const bool apart_after = i + 3 >= output.size() || !detail::is_letter(output[i + 3]);
    if (apart_before && apart_after) return true;
  }
  return false;
}

/// Ends the run (a finding) when the output holds a non-finite number the input did not bring.
inline void check_finite(std::string_view input, std::string_view output) {
  if (!mentions_nonfinite(input) && writes_nonfinite(output)) std::abort();
}

/// True when the text names files the run must not open while fuzzing: device and process files
/// that never end (/dev/zero) or block (/dev/stdin). Options that read a file by name
/// (include:, inputscl:) would otherwise stall the fuzzer on them.
inline bool names_special_files(std::string_view text) {
  return text.find("/dev") != std::string_view::npos || text.find("/proc") != std::string_view::npos ||
         text.find("/sys") != std::string_view::npos;
}

/// True when the text holds an option that makes the definitions writer write files of its own
/// (tuning files, the test file): the run would then write files wherever the input names them.
inline bool asks_for_side_files(std::string_view text) {
  for (std::string_view keyword : {"timidity:", "snt:", "scala:", "scalakbm:", "testfile:"})
    if (text.find(keyword) != std::string_view::npos) return true;
  return false;
}

}  // namespace tnv::fuzz
