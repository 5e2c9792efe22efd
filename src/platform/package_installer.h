#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace dv::platform {

// The desktop's package service, which installs distribution packages with its own
// confirmation and password prompt. Main thread only.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Hands the request to the service and returns at once, without waiting for the install.
  // A failure when no service runs or the request could not be sent.
  virtual Result installPackages(const std::vector<std::string>& packages) = 0;
};

}  // namespace dv::platform
