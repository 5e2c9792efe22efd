#pragma once

#include <memory>

#include "platform/alerts.h"
#include "platform/pasteboard.h"
#include "platform/platform.h"
#include "platform/report_window.h"

namespace dv::platform::gtk {

// Every platform service of the Linux desktop: GLib, GIO and the session bus (the status item
// and its menu), with the POSIX child processes, file system and process environment. Owns them
// all.
class LinuxPlatform {
 public:
  virtual ~LinuxPlatform() = default;
  // References into this object; valid while it lives.
  virtual platform::Platform platform() = 0;
};

// The services that show windows or touch the clipboard; they come from outside this library.
struct WindowServices {
  std::unique_ptr<Alerts> alerts;
  std::unique_ptr<ReportWindows> reportWindows;
  std::unique_ptr<Pasteboard> pasteboard;
};

// Connects to the session bus and builds every service around `windows` (all three set). Null
// when there is no session bus. Losing the bus later ends the process with one line on stderr.
// Main thread; call once.
std::unique_ptr<LinuxPlatform> makeLinuxPlatform(WindowServices windows);

}  // namespace dv::platform::gtk
