#pragma once

#include <memory>
#include <optional>
#include <string>

namespace dv::platform {

// What a failed script execution reports. `message` is a readable description when known.
struct ScriptError {
  std::optional<std::string> message;
};

class Script {
 public:
  virtual ~Script() = default;
  // Runs synchronously on the main thread. The script's own result is discarded.
  // Returns error information on failure, nothing on success.
  virtual std::optional<ScriptError> execute() = 0;
};

// Compiles terminal scripts. Main thread only.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  // Null when the source is not a script this runner can execute.
  virtual std::unique_ptr<Script> makeScript(const std::string& source) = 0;
};

}  // namespace dv::platform
