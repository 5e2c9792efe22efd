#pragma once

#include <string>

namespace dv::platform {

// Diagnostic lines for whoever started the application (its standard error on Linux).
// Thread-safe; each call writes one whole line, never interleaved with another.
class Log {
 public:
  virtual ~Log() = default;
  // `text` holds no line break; the log adds the program's name in front and one at the end.
  virtual void line(const std::string& text) const = 0;
};

}  // namespace dv::platform
