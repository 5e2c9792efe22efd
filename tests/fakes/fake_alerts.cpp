/*
 * Answers modal alerts at once from a queue; an answer leaves it before `whileShown` runs, so that
 * callback may show another alert.
 */
#include "fakes/fake_alerts.h"

#include <utility>

namespace dv::fakes {

int FakeAlerts::runModal(const platform::AlertSpec& alert) {
  journal_.record("alerts.runModal " + alert.messageText);
  shown_.push_back(alert);
  if (answers_.empty()) return 1000;
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  if (answer.whileShown) answer.whileShown();
  return answer.response;
}

}  // namespace dv::fakes
