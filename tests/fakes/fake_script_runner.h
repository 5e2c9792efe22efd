#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/journal.h"
#include "platform/script_runner.h"

namespace dv::fakes {

// Terminal scripts, recorded and answered as configured: by default every source compiles and
// runs without error.
class FakeScriptRunner : public platform::ScriptRunner {
 public:
  explicit FakeScriptRunner(Journal& journal) : journal_(journal) {}

  std::unique_ptr<platform::Script> makeScript(const std::string& source) override;

  // makeScript yields no object.
  void refuseToCompile() { compiles_ = false; }
  // execute reports an error, with this message or with none.
  void failExecution(std::optional<std::string> message) {
    outcome_ =
        message ? platform::Result::failure(std::move(*message)) : platform::Result::failure();
  }

  const std::vector<std::string>& sources() const { return sources_; }
  int executions() const { return *executions_; }

 private:
  Journal& journal_;
  bool compiles_ = true;
  platform::Result outcome_ = platform::Result::success();
  std::vector<std::string> sources_;
  std::shared_ptr<int> executions_ = std::make_shared<int>(0);
};

}  // namespace dv::fakes
