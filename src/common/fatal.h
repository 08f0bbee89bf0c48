#pragma once

#include <stdexcept>
#include <string>

namespace tnv {

/// Ends the run; main prints what() to standard error and returns status() (-1 shows as 255).
class FatalError : public std::runtime_error {
 public:
  FatalError(int status, const std::string& message) : std::runtime_error(message), m_status(status) {}
  int status() const { return m_status; }

 private:
  int m_status;
};

/// The message of a run that the system could not give the memory it needed.
inline constexpr const char* k_out_of_memory = "\nERROR: Out of memory\n\n";

/// Formats a message exactly as printf would.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

/// Throws FatalError with the formatted message and the exit status.
[[noreturn]] void fatal(int status, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

/// Writes a formatted message to standard error (warnings and recoverable errors).
void report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tnv
