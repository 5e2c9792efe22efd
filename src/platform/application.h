#pragma once

#include <functional>

namespace dv::platform {

// The application object. Main thread only.
class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop. When the process is asked to stop from outside (the session ending, an
  // interrupt, a hang-up, the session bus gone), `askedToStop` runs on the main thread at once,
  // from whatever loop is running then (an alert's modal wait included), and is to end the
  // application the way Quit does. Returns only if `askedToStop` did not end it.
  virtual void run(std::function<void()> askedToStop) = 0;
  // Ends the application at once, never returning. Tool runs in progress are not waited for.
  virtual void terminate() = 0;
};

}  // namespace dv::platform
