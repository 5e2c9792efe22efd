// The application object: the GLib main loop. There is no Dock and no application menu on a
// Linux desktop: the application opens no window at start, only the status item.

#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <utility>

#include "i18n/i18n.h"
#include "platform/linux/gio/linux_services.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/posix/diagnostics.h"

namespace dv::platform::gio {
namespace {

class MainLoopApplication final : public Application {
 public:
  MainLoopApplication(GDBusConnection* bus, std::function<void()> beforeExit)
      : loop_(g_main_loop_new(nullptr, FALSE)), beforeExit_(std::move(beforeExit)) {
    if (bus == nullptr) return;
    bus_ = glib::GObjectPtr<GDBusConnection>::retain(bus);
    closedHandler_ = g_signal_connect(bus, "closed", G_CALLBACK(onBusClosed), this);
  }
  ~MainLoopApplication() override {
    if (closedHandler_ != 0) g_signal_handler_disconnect(bus_.get(), closedHandler_);
    g_main_loop_unref(loop_);
  }
  MainLoopApplication(const MainLoopApplication&) = delete;
  MainLoopApplication& operator=(const MainLoopApplication&) = delete;

  // A session ending, ^C or a hang-up in a terminal: the signal's source is dispatched by
  // whichever loop runs the default context, so it is acted on at once even inside an alert's
  // modal wait, which a quit of this outer loop would only reach once the alert was dismissed.
  void run(std::function<void()> askedToStop) override {
    askedToStop_ = std::move(askedToStop);
    const guint sources[] = {g_unix_signal_add(SIGTERM, onSignal, this),
                             g_unix_signal_add(SIGINT, onSignal, this),
                             g_unix_signal_add(SIGHUP, onSignal, this)};
    g_main_loop_run(loop_);
    for (guint source : sources) g_source_remove(source);
    askedToStop_ = nullptr;
  }

  // Tool runs in flight are not waited for and nothing needs saving (preferences and the
  // clipboard are written when they change), so the process ends here. Only the replies
  // already queued on the session bus go out first: the click on "Quit" is itself a D-Bus call
  // from the panel, which would otherwise see it fail. A bus that is gone has nothing to send.
  void terminate() override {
    if (beforeExit_) beforeExit_();
    if (bus_ && !g_dbus_connection_is_closed(bus_.get())) {
      g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
    }
    std::fflush(nullptr);
    ::_exit(status_);
  }

  // The windows are the window helper's, which brings a report window in front itself when it
  // shows it.
 private:
  void stopRequested() {
    if (!askedToStop_) {
      terminate();  // before the loop runs, nothing has started that would need ending
      return;
    }
    askedToStop_();
    g_main_loop_quit(loop_);
  }

  static gboolean onSignal(gpointer self) {
    static_cast<MainLoopApplication*>(self)->stopRequested();
    return G_SOURCE_CONTINUE;
  }

  // The session bus is what the item lives on: without it the application has nothing to
  // show. It goes the way every stop from outside goes, with one line saying why, and fails.
  static void onBusClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
    posix::writeDiagnosticLine(glib::kProgramName,
                               _("lost the connection to the D-Bus session bus; quitting"));
    auto* application = static_cast<MainLoopApplication*>(self);
    application->status_ = 1;
    application->stopRequested();
  }

  GMainLoop* loop_;
  std::function<void()> beforeExit_;
  glib::GObjectPtr<GDBusConnection> bus_;
  gulong closedHandler_ = 0;
  std::function<void()> askedToStop_;
  int status_ = 0;
};

}  // namespace

std::unique_ptr<Application> makeApplication(GDBusConnection* bus,
                                             std::function<void()> beforeExit) {
  return std::make_unique<MainLoopApplication>(bus, std::move(beforeExit));
}

}  // namespace dv::platform::gio
