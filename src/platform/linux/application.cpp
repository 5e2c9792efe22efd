// The application object: the GTK main loop. There is no Dock and no application menu on a
// Linux desktop, so an accessory application is simply one that opens no window at start.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {
namespace {

class GtkApplicationObject final : public Application {
 public:
  void setAccessoryPolicy() override {}

  void run() override { gtk_main(); }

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
};

}  // namespace

std::unique_ptr<Application> makeApplication() {
  return std::make_unique<GtkApplicationObject>();
}

}  // namespace dv::platform::gtk
