#pragma once

#include <optional>
#include <string>

namespace dv::platform {

// The user's standard preferences. Main thread only. Every read consults the store anew, so a
// change made outside the application shows at the next read; a store may answer from what it
// read before only while it can tell that nothing has changed since.
class Preferences {
 public:
  virtual ~Preferences() = default;
  // Nothing when the key is absent or its value is not a string.
  virtual std::optional<std::string> stringForKey(const std::string& key) const = 0;
  // A value written is read back by the next read, in this process and after a restart.
  virtual void setString(const std::string& key, const std::string& value) = 0;
};

}  // namespace dv::platform
