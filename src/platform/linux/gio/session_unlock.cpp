// The lock screen's end, heard where each desktop announces it. GNOME sets logind's LockedHint
// and emits org.gnome.ScreenSaver's ActiveChanged; KDE and others emit
// org.freedesktop.ScreenSaver's; `loginctl unlock-session` makes logind emit Unlock. Every
// subscription names the service's well-known name as sender, so the bus delivers only what
// the owner of that name sends.
//
// The system bus is reached asynchronously: the item must not wait for it at start. logind's
// "auto" session is this process's own, or the user's graphical session when the process runs
// outside one (an application started as a systemd user service).

#include "platform/linux/gio/session_unlock.h"

#include <utility>

namespace dv::platform::gio {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

}  // namespace

SessionUnlockWatch::SessionUnlockWatch(GDBusConnection* session, std::function<void()> unlocked)
    : unlocked_(std::move(unlocked)),
      session_(glib::GObjectPtr<GDBusConnection>::retain(session)),
      cancellable_(glib::GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  if (session_) {
    gnomeScreenSaver_ = g_dbus_connection_signal_subscribe(
        session_.get(), "org.gnome.ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
        "/org/gnome/ScreenSaver", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onScreenSaver, this, nullptr);
    // KDE emits it on /ScreenSaver, others on /org/freedesktop/ScreenSaver.
    freedesktopScreenSaver_ = g_dbus_connection_signal_subscribe(
        session_.get(), "org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver",
        "ActiveChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onScreenSaver, this, nullptr);
  }
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), onSystemBus, this);
}

SessionUnlockWatch::~SessionUnlockWatch() {
  g_cancellable_cancel(cancellable_.get());
  if (session_) {
    g_dbus_connection_signal_unsubscribe(session_.get(), gnomeScreenSaver_);
    g_dbus_connection_signal_unsubscribe(session_.get(), freedesktopScreenSaver_);
  }
  if (system_) {
    if (logindUnlock_ != 0) g_dbus_connection_signal_unsubscribe(system_.get(), logindUnlock_);
    if (logindProperties_ != 0) {
      g_dbus_connection_signal_unsubscribe(system_.get(), logindProperties_);
    }
  }
}

// `data` is the watch unless the call was cancelled, which the destructor does first.
void SessionUnlockWatch::onSystemBus(GObject*, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) return;  // no system bus: the screensavers are all there is
  auto* self = static_cast<SessionUnlockWatch*>(data);
  self->system_ = glib::GObjectPtr<GDBusConnection>::adopt(bus);
  // A system bus that restarts must not end the application.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_dbus_connection_call(
      bus, kLogindName, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession",
      g_variant_new("(s)", "auto"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
      self->cancellable_.get(), onSession, self);
}

void SessionUnlockWatch::onSession(GObject* source, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // No logind, or no session of this user's: quietly, as with no system bus.
  if (reply == nullptr) return;
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  auto* self = static_cast<SessionUnlockWatch*>(data);
  GDBusConnection* bus = self->system_.get();
  self->logindUnlock_ = g_dbus_connection_signal_subscribe(
      bus, kLogindName, kSessionInterface, "Unlock", path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      onLogindUnlock, self, nullptr);
  self->logindProperties_ = g_dbus_connection_signal_subscribe(
      bus, kLogindName, "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
      kSessionInterface, G_DBUS_SIGNAL_FLAGS_NONE, onLogindProperties, self, nullptr);
}

void SessionUnlockWatch::onScreenSaver(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar*, GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = TRUE;
  g_variant_get(parameters, "(b)", &active);
  auto* self = static_cast<SessionUnlockWatch*>(data);
  if (!active && self->unlocked_) self->unlocked_();
}

void SessionUnlockWatch::onLogindUnlock(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar*, GVariant*, gpointer data) {
  auto* self = static_cast<SessionUnlockWatch*>(data);
  if (self->unlocked_) self->unlocked_();
}

// Only LockedHint going false counts; the session's other properties change for other reasons
// (IdleHint, Active on a switch of seats).
void SessionUnlockWatch::onLogindProperties(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar*, GVariant* parameters,
                                            gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  g_autoptr(GVariant) changed = g_variant_get_child_value(parameters, 1);
  g_autoptr(GVariant) hint = g_variant_lookup_value(changed, "LockedHint", G_VARIANT_TYPE_BOOLEAN);
  if (hint == nullptr) return;
  const bool locked = g_variant_get_boolean(hint);
  auto* self = static_cast<SessionUnlockWatch*>(data);
  if (!locked && self->unlocked_) self->unlocked_();
}

}  // namespace dv::platform::gio
