#pragma once

namespace dv::platform {

// The application object. Main thread only.
class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop; returns when the process is asked to stop from outside (the session
  // ending, an interrupt), so that the caller can end what still runs.
  virtual void run() = 0;
  // Ends the application at once, never returning. Tool runs in progress are not waited for.
  virtual void terminate() = 0;
};

}  // namespace dv::platform
