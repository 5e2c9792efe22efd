#pragma once

#include <memory>

#include "platform/platform.h"

namespace dv::platform::gtk {

// Every platform service of the Linux desktop: GTK 3, Ayatana AppIndicator and GLib, with the
// POSIX child processes, file system and process environment. Owns them all.
class LinuxPlatform {
 public:
  virtual ~LinuxPlatform() = default;
  // References into this object; valid while it lives.
  virtual platform::Platform platform() = 0;
};

// Opens the display (GTK is initialised here) and builds every service. Null when no display can
// be opened. Main thread; call once.
std::unique_ptr<LinuxPlatform> makeLinuxPlatform();

}  // namespace dv::platform::gtk
