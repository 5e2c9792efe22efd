#pragma once

#include <string>
#include <vector>

namespace dv::platform {

// This process's surroundings. Thread-safe.
class ProcessEnvironment {
 public:
  virtual ~ProcessEnvironment() = default;
  // The current user's home directory, without a trailing slash.
  virtual std::string homeDirectory() const = 0;
  // A copy of this process's environment, as NAME=VALUE entries.
  virtual std::vector<std::string> variables() const = 0;
};

}  // namespace dv::platform
