// The application object: the GLib main loop. There is no Dock and no application menu on a
// Linux desktop, so an accessory application is simply one that opens no window at start.

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {
namespace {

class MainLoopApplication final : public Application {
 public:
  MainLoopApplication() : loop_(g_main_loop_new(nullptr, FALSE)) {}
  ~MainLoopApplication() override { g_main_loop_unref(loop_); }
  MainLoopApplication(const MainLoopApplication&) = delete;
  MainLoopApplication& operator=(const MainLoopApplication&) = delete;

  void setAccessoryPolicy() override {}

  void run() override { g_main_loop_run(loop_); }

  // Tool runs in flight are not waited for and nothing needs saving (preferences and the
  // clipboard are written when they change), so the process ends here. Only the replies
  // already queued on the session bus go out first: the click on "Quit" is itself a D-Bus call
  // from the panel, which would otherwise see it fail.
  void terminate() override {
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    std::fflush(nullptr);
    ::_exit(0);
  }

  // The windows are the window helper's, which brings a report window in front itself when it
  // shows it.
  void activateIgnoringOtherApps() override {}

 private:
  GMainLoop* loop_;
};

}  // namespace

std::unique_ptr<Application> makeApplication() {
  return std::make_unique<MainLoopApplication>();
}

}  // namespace dv::platform::gtk
