#pragma once

// The services that talk to the desktop session and the system rather than to the toolkit:
// the package service and suspend/resume. None needs a display.

#include <memory>
#include <string>

#include "platform/package_installer.h"
#include "platform/system_events.h"

namespace dv::platform::gio {

// PackageKit's session interface on the session bus, used only when something owns its name.
// `desktopId` names the asking application to the service ("<app id>.desktop").
std::unique_ptr<PackageInstaller> makePackageKitInstaller(std::string desktopId);

// logind's PrepareForSleep on the system bus; without a system bus or logind, resume is never
// reported. The clock is CLOCK_BOOTTIME.
std::unique_ptr<SystemEvents> makeLogindEvents();

// The two together, for the platform to own.
struct SessionServices {
  std::unique_ptr<PackageInstaller> packages;
  std::unique_ptr<SystemEvents> systemEvents = makeLogindEvents();
};

}  // namespace dv::platform::gio
