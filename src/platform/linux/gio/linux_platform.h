#pragma once

#include <memory>

#include "platform/platform.h"

namespace dv::platform::gio {

// Every platform service of the Linux desktop: GLib, GIO and the session bus (the status item
// and its menu), proxies for the window helper (alerts, report window, clipboard), with the
// POSIX child processes, file system and process environment. Owns them all.
class LinuxPlatform {
 public:
  virtual ~LinuxPlatform() = default;
  // References into this object; valid while it lives.
  virtual platform::Platform platform() = 0;
};

// Connects to the session bus and builds every service. Null when there is no session bus.
// Losing the bus later asks the application to stop (Application::run), with one line on
// stderr. Main thread; call once.
std::unique_ptr<LinuxPlatform> makeLinuxPlatform();

}  // namespace dv::platform::gio
