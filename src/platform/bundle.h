#pragma once

#include <optional>
#include <string>

namespace dv::platform {

// The application package. Thread-safe.
class Bundle {
 public:
  virtual ~Bundle() = default;
  // The resources directory, without a trailing slash; may be absent.
  virtual std::optional<std::string> resourcesDirectory() const = 0;
  // The application's version as the build gave it; the update check tells it to the tool.
  virtual std::string appVersion() const = 0;
};

}  // namespace dv::platform
