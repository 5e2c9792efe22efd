#pragma once

#include <chrono>
#include <functional>

namespace dv::platform {

// What the machine itself does: suspend and resume, and a clock that keeps counting while the
// machine sleeps. Main thread only.
class SystemEvents {
 public:
  virtual ~SystemEvents() = default;
  // `callback` runs on the main thread each time the machine has woken from suspend. Replaces
  // an earlier callback. Nothing ever runs where the system does not tell of suspend.
  virtual void onResume(std::function<void()> callback) = 0;
  // Time since an arbitrary fixed point, including time spent suspended. Never goes back.
  virtual std::chrono::duration<double> sinceBoot() const = 0;
};

}  // namespace dv::platform
