#pragma once

#include <string>

#include "platform/result.h"

namespace dv::platform {

// Opening links with the user's default handler. Main thread only.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // `url` is an absolute URL the caller has already parsed. Never runs a shell.
  // Ok when a handler accepted it.
  virtual Result openURL(const std::string& url) = 0;
};

}  // namespace dv::platform
