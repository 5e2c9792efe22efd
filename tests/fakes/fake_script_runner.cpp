/*
 * Hands out scripts that report a preset outcome and raise a counter shared with the runner, so
 * the count survives the script. The source is kept even when compiling is refused.
 */
#include "fakes/fake_script_runner.h"

#include <utility>

namespace dv::fakes {
namespace {

class FakeScript : public platform::Script {
 public:
  FakeScript(Journal& journal, platform::Result outcome, std::shared_ptr<int> executions)
      : journal_(journal), outcome_(std::move(outcome)), executions_(std::move(executions)) {}

  platform::Result execute() override {
    journal_.record("script.execute");
    ++*executions_;
    return outcome_;
  }

 private:
  Journal& journal_;
  platform::Result outcome_;
  std::shared_ptr<int> executions_;
};

}  // namespace

std::unique_ptr<platform::Script> FakeScriptRunner::makeScript(const std::string& source) {
  journal_.record("scripts.makeScript");
  sources_.push_back(source);
  if (!compiles_) return nullptr;
  // The script gets its own copy of the outcome, so a later failExecution affects only scripts
  // made afterwards.
  return std::make_unique<FakeScript>(journal_, outcome_, executions_);
}

}  // namespace dv::fakes
