#include "fakes/fake_script_runner.h"

#include <utility>

namespace dv::fakes {
namespace {

class FakeScript : public platform::Script {
 public:
  FakeScript(Journal& journal, std::optional<platform::ScriptError> failure,
             std::shared_ptr<int> executions)
      : journal_(journal), failure_(std::move(failure)), executions_(std::move(executions)) {}

  std::optional<platform::ScriptError> execute() override {
    journal_.record("script.execute");
    ++*executions_;
    return failure_;
  }

 private:
  Journal& journal_;
  std::optional<platform::ScriptError> failure_;
  std::shared_ptr<int> executions_;
};

}  // namespace

std::unique_ptr<platform::Script> FakeScriptRunner::makeScript(const std::string& source) {
  journal_.record("scripts.makeScript");
  sources_.push_back(source);
  if (!compiles_) return nullptr;
  return std::make_unique<FakeScript>(journal_, failure_, executions_);
}

}  // namespace dv::fakes
