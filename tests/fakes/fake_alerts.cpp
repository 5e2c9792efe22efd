#include "fakes/fake_alerts.h"

namespace dv::fakes {

int FakeAlerts::runModal(const platform::AlertSpec& alert) {
  journal_.record("alerts.runModal " + alert.messageText);
  shown_.push_back(alert);
  if (answers_.empty()) return 1000;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace dv::fakes
