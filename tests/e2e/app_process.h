#pragma once

// The application as a running process of the test's desktop.

#include <sys/types.h>

#include <optional>
#include <string>

#include "desktop.h"

namespace dv::e2e {

class AppProcess {
 public:
  // Starts the desktop's copy of the executable with the desktop's environment; standard input
  // is the null device, standard output and error go to a log in the desktop's root.
  explicit AppProcess(const Desktop& desktop);
  // Ends the application (if it still runs) and reaps it.
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it has ended by itself, within the deadline; nothing otherwise.
  std::optional<int> waitForExit();
  // Ends it as a session would at logout: SIGTERM, then SIGKILL if it lingers.
  void stop();
  // Its output so far, for failure messages.
  std::string log() const;

 private:
  void reap(int options);

  std::string logPath_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace dv::e2e
