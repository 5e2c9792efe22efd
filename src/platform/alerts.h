#pragma once

#include <string>
#include <vector>

namespace dv::platform {

// What runModal answers for the first button; the i-th answers kFirstAlertButton + i.
constexpr int kFirstAlertButton = 1000;

struct AlertSpec {
  std::string messageText;
  std::string informativeText;
  // In the order added. Empty: the platform shows its single default button ("OK").
  std::vector<std::string> buttons;
};

// Modal alerts. Main thread only.
class Alerts {
 public:
  virtual ~Alerts() = default;
  // Blocks until a button is chosen. Returns 1000 + the index of the chosen button
  // (1000 for the default button when none were added). One alert is open at a time: asked
  // for while another is, it is not shown and answers at once as Escape would (the last
  // button, 1000 when none were added).
  virtual int runModal(const AlertSpec& alert) = 0;
};

}  // namespace dv::platform
