#pragma once

#include <memory>
#include <string>

#include "platform/result.h"

namespace dv::platform {

class Script {
 public:
  virtual ~Script() = default;
  // Runs synchronously on the main thread. The script's own result is discarded.
  // A failure carries a readable description when one is known.
  virtual Result execute() = 0;
};

// Compiles terminal scripts. Main thread only.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  // Null when the source is not a script this runner can execute.
  virtual std::unique_ptr<Script> makeScript(const std::string& source) = 0;
};

}  // namespace dv::platform
