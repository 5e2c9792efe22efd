#pragma once

#include <string>

namespace dv::platform {

// The general pasteboard. Main thread only.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  virtual void clearContents() = 0;
  // Puts `text` on the pasteboard as plain text; it outlives the application.
  virtual void setString(const std::string& text) = 0;
};

}  // namespace dv::platform
