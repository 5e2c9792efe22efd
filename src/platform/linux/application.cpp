// The application object: the GLib main loop. There is no Dock and no application menu on a
// Linux desktop: the application opens no window at start, only the status item.

#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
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

  // A session ending, or ^C in a terminal, stops the loop the way Quit does not: run() returns
  // and the caller ends what is still running before the process goes.
  void run() override {
    const guint sources[] = {g_unix_signal_add(SIGTERM, onSignal, loop_),
                             g_unix_signal_add(SIGINT, onSignal, loop_),
                             g_unix_signal_add(SIGHUP, onSignal, loop_)};
    g_main_loop_run(loop_);
    for (guint source : sources) g_source_remove(source);
  }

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
 private:
  static gboolean onSignal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
  }

  GMainLoop* loop_;
};

}  // namespace

std::unique_ptr<Application> makeApplication() {
  return std::make_unique<MainLoopApplication>();
}

}  // namespace dv::platform::gtk
