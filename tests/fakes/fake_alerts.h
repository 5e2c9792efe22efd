#pragma once

#include <deque>
#include <vector>

#include "fakes/journal.h"
#include "platform/alerts.h"

namespace dv::fakes {

// Modal alerts answered from a script: each runModal takes the next scripted answer, or 1000
// (the first button, as pressing Return would) when none is left. Every alert shown is kept.
class FakeAlerts : public platform::Alerts {
 public:
  explicit FakeAlerts(Journal& journal) : journal_(journal) {}

  int runModal(const platform::AlertSpec& alert) override;

  void answerNext(int response) { answers_.push_back(response); }
  const std::vector<platform::AlertSpec>& shown() const { return shown_; }

 private:
  Journal& journal_;
  std::deque<int> answers_;
  std::vector<platform::AlertSpec> shown_;
};

}  // namespace dv::fakes
