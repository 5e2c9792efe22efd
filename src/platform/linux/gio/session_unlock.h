#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {

// Tells when the user is back from the lock screen, in each way a desktop says so: logind's
// `Unlock` signal or `LockedHint` turning false for this process's session (or, outside one, the
// user's graphical session), on the system bus; `ActiveChanged(false)` of org.gnome.ScreenSaver
// or org.freedesktop.ScreenSaver on the session bus. One unlock often brings several of these,
// and `unlocked` runs for each. Without a system bus or logind, only the screensavers are heard.
// Main thread only; nothing runs after destruction.
class SessionUnlockWatch {
 public:
  // `session` stays referenced for the watch's life; without one (null) no screensaver is heard.
  SessionUnlockWatch(GDBusConnection* session, std::function<void()> unlocked);
  ~SessionUnlockWatch();
  SessionUnlockWatch(const SessionUnlockWatch&) = delete;
  SessionUnlockWatch& operator=(const SessionUnlockWatch&) = delete;

 private:
  static void onSystemBus(GObject*, GAsyncResult* result, gpointer data);
  static void onSession(GObject* source, GAsyncResult* result, gpointer data);
  static void onScreenSaver(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant* parameters, gpointer data);
  static void onLogindUnlock(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant*, gpointer data);
  static void onLogindProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer data);

  std::function<void()> unlocked_;
  glib::GObjectPtr<GDBusConnection> session_;
  glib::GObjectPtr<GDBusConnection> system_;
  glib::GObjectPtr<GCancellable> cancellable_;
  guint gnomeScreenSaver_ = 0;
  guint freedesktopScreenSaver_ = 0;
  guint logindUnlock_ = 0;
  guint logindProperties_ = 0;
};

}  // namespace dv::platform::gio
