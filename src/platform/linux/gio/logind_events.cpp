// Suspend and resume as logind announces them: PrepareForSleep(true) before the machine sleeps,
// PrepareForSleep(false) once it has woken.
//
// The clock is CLOCK_BOOTTIME, which, unlike CLOCK_MONOTONIC (what GLib's timers count), goes on
// counting while the machine is suspended; it tells whether a periodic job came due during sleep.

#include <gio/gio.h>
#include <time.h>

#include <functional>
#include <string>

#include "platform/linux/gio/session_services.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {
namespace {

class LogindEvents final : public SystemEvents {
 public:
  // The subscription delivers on the main context of the thread that makes it: the main thread.
  LogindEvents()
      : bus_(glib::GObjectPtr<GDBusConnection>::adopt(
            g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr))) {
    if (!bus_) return;
    // A system bus that restarts must not end the application: resume events just stop.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &LogindEvents::onSignal, this,
        nullptr);
  }
  ~LogindEvents() override {
    if (bus_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  }
  LogindEvents(const LogindEvents&) = delete;
  LogindEvents& operator=(const LogindEvents&) = delete;

  void onResume(std::function<void()> callback) override { resumed_ = std::move(callback); }

  std::chrono::duration<double> sinceBoot() const override {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::duration<double>(static_cast<double>(now.tv_sec) +
                                         static_cast<double>(now.tv_nsec) / 1e9);
  }

 private:
  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean goingToSleep = TRUE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    auto* events = static_cast<LogindEvents*>(self);
    if (!goingToSleep && events->resumed_) events->resumed_();
  }

  glib::GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
  std::function<void()> resumed_;
};

}  // namespace

std::unique_ptr<SystemEvents> makeLogindEvents() {
  return std::make_unique<LogindEvents>();
}

}  // namespace dv::platform::gio
