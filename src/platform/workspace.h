#pragma once

#include <string>

namespace dv::platform {

// Opening links with the user's default handler. Main thread only.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // `url` is an absolute URL the caller has already parsed. Never runs a shell.
  // Returns whether a handler accepted it; callers may ignore the answer.
  virtual bool openURL(const std::string& url) = 0;
};

}  // namespace dv::platform
