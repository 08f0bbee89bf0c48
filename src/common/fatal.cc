/*
 * Turns printf-style arguments into a string, an exception or a line on standard error. format and
 * fatal share vformat, while report prints directly.
 */
#include "common/fatal.h"

#include <cstdarg>
#include <cstdio>

namespace tnv {

namespace {

__attribute__((format(printf, 1, 0))) std::string vformat(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It runs on a copy because vsnprintf uses up its argument list,
  // which the second pass needs intact.
  const int size = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, args);
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  return text;
}

void fatal(int status, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  throw FatalError(status, text);
}

void report(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
}

}  // namespace tnv
