#pragma once

#include <string>

namespace dv::platform {

// Diagnostics for whoever started the application: the terminal, or the desktop session's log.
// For failures the user met but no window reports. Thread-safe.
class Log {
 public:
  virtual ~Log() = default;
  // One line: `message` (a single line, without the program's name or a newline).
  virtual void line(const std::string& message) = 0;
};

}  // namespace dv::platform
