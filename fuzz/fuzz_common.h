// Helpers shared by the fuzz targets: fresh settings for every input, and input split into parts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "driver/settings.h"

namespace tnv::fuzz {

/// The settings of a run that has just started: every field as initialize() leaves it, also the
/// ones it does not touch. The same object is handed out for every input, reset each time.
inline Settings& fresh_settings() {
  static const std::unique_ptr<const Settings> pristine = [] {
    auto s = std::make_unique<Settings>();
    initialize(*s);
    return std::unique_ptr<const Settings>(std::move(s));
  }();
  static const std::unique_ptr<Settings> current = std::make_unique<Settings>();
  *current = *pristine;
  return *current;
}

/// The fuzz input as text.
inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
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
