#pragma once

#include <optional>
#include <string>

namespace dv::platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The application's own login item. Main thread only.
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual LoginItemStatus status() const = 0;
  // Nothing on success; a readable description of the failure otherwise.
  virtual std::optional<std::string> registerItem() = 0;
  virtual std::optional<std::string> unregisterItem() = 0;
};

}  // namespace dv::platform
