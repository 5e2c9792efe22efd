// The program entry: the Linux desktop platform, the controller, the event loop.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "build_info.h"
#include "main/app_delegate.h"
#include "main/app_settings.h"
#include "platform/linux/linux_platform.h"

int main() {
  auto desktop = dv::platform::gtk::makeLinuxPlatform();
  if (!desktop) {
    std::fprintf(stderr,
                 "duruduze-vav: no D-Bus session bus (run it inside your desktop session, or "
                 "start one with dbus-run-session)\n");
    return 1;
  }
  dv::platform::Platform platform = desktop->platform();
  platform.application.setAccessoryPolicy();
  auto delegate = std::make_shared<dv::app::AppDelegate>(
      platform, dv::app::linuxSettings(dv::build::kSiteUrl, dv::build::kSiteName));
  // Launching finishes once the event loop runs, as it does for an application delegate.
  platform.dispatch.asyncMain([&delegate] { delegate->applicationDidFinishLaunching(); });
  platform.application.run();
  return 0;
}
