#pragma once

namespace dv::platform {

// The application object. Main thread only.
class Application {
 public:
  virtual ~Application() = default;
  // No Dock icon, no application menu, no window at start: only the status item.
  virtual void setAccessoryPolicy() = 0;
  // Runs the event loop; returns when the process is asked to stop from outside (the session
  // ending, an interrupt), so that the caller can end what still runs.
  virtual void run() = 0;
  // Ends the application at once, never returning. Tool runs in progress are not waited for.
  virtual void terminate() = 0;
  // Brings the application's windows in front of other applications' windows.
  virtual void activateIgnoringOtherApps() = 0;
};

}  // namespace dv::platform
