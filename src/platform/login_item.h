#pragma once

#include "platform/result.h"

namespace dv::platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The application's own login item. Main thread only.
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual LoginItemStatus status() const = 0;
  // A failure always carries a readable description.
  virtual Result registerItem() = 0;
  virtual Result unregisterItem() = 0;
};

}  // namespace dv::platform
