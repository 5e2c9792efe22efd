// The program entry: the Linux desktop platform, the controller, the event loop.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "build_info.h"
#include "main/app_delegate.h"
#include "main/app_settings.h"
#include "platform/linux/gtk_window_services.h"
#include "platform/linux/linux_platform.h"

namespace {

int noDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == 0) && (wayland == nullptr || *wayland == 0)) {
    std::fprintf(stderr,
                 "duruduze-vav: no display (set DISPLAY or WAYLAND_DISPLAY to run it on your "
                 "desktop)\n");
  } else {
    std::fprintf(stderr, "duruduze-vav: cannot open the display %s\n",
                 x11 != nullptr && *x11 != 0 ? x11 : wayland);
  }
  return 1;
}

}  // namespace

int main() {
  auto windows = dv::platform::gtk::makeGtkWindowServices();
  if (!windows) return noDisplay();
  auto desktop = dv::platform::gtk::makeLinuxPlatform(std::move(*windows));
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
