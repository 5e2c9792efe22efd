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

// The user's language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and the
// translations of the package this executable belongs to, wherever it is installed (the
// system's own catalogues when the package has none). First thing in main, before any text.
void useUserLanguage();

}  // namespace dv::platform::gio
