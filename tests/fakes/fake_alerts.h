#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "fakes/journal.h"
#include "platform/alerts.h"

namespace dv::fakes {

// Modal alerts answered from a script: each runModal takes the next scripted answer, or 1000
// (the first button, as pressing Return would) when none is left. Every alert shown is kept.
// `whileShown` runs while the alert is up, standing in for main-queue work that the modal loop
// lets through (a report arriving while the user reads the alert).
class FakeAlerts : public platform::Alerts {
 public:
  explicit FakeAlerts(Journal& journal) : journal_(journal) {}

  int runModal(const platform::AlertSpec& alert) override;

  void answerNext(int response, std::function<void()> whileShown = {}) {
    answers_.push_back({response, std::move(whileShown)});
  }
  const std::vector<platform::AlertSpec>& shown() const { return shown_; }

 private:
  Journal& journal_;
  struct Answer {
    int response;
    std::function<void()> whileShown;
  };
  std::deque<Answer> answers_;
  std::vector<platform::AlertSpec> shown_;
};

}  // namespace dv::fakes
