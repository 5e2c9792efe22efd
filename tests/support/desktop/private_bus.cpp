/*
 * Runs a dbus-daemon for one test, opens client connections to it, and lets tests claim names and
 * wait for signal delivery. The constructor spawns the daemon and reads its address, which connect
 * uses for each new connection. Calls to the bus block for their reply, but the delivery check
 * also spins the default main context, where its signal handler has to be dispatched.
 */
#include "support/desktop/private_bus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/desktop/desktop_support.h"

namespace dv::platform::testing {

PrivateBus::PrivateBus() {
  // With --nofork the spawned pid stays the daemon's own, so stop can signal it and reap it. The
  // address goes to descriptor 1, the pipe read below.
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  gint out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<char**>(argv), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
          nullptr, &pid_, nullptr, &out, nullptr, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return;
  }
  // The read blocks until the daemon prints its address line; a daemon that exits early ends the
  // loop through end of file.
  char c = 0;
  while (::read(out, &c, 1) == 1 && c != '\n') address_ += c;
  ::close(out);
}

void PrivateBus::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  // Cleared so that a second call does nothing: the destructor may follow an explicit stop.
  pid_ = 0;
}

GDBusConnection* PrivateBus::connect() const {
  // The message-bus flag makes GDBus perform the Hello exchange, which gives the connection its
  // unique name.
  return g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

bool ownName(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name, 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // Without queueing, a name held by another connection answers 3, and one this connection already
  // owns answers 4; both give false.
  return result == 1;  // primary owner
}

::testing::AssertionResult deliveredInOrder(GDBusConnection* receiver, GDBusConnection* sender) {
  bool seen = false;
  const guint marker = g_dbus_connection_signal_subscribe(
      receiver, nullptr, "app.zavorido.Test", "Marker", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer seen) { *static_cast<bool*>(seen) = true; },
      &seen, nullptr);
  // The bus takes the subscription before the answer to a call made after it.
  GVariant* id = g_dbus_connection_call_sync(
      receiver, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (id != nullptr) g_variant_unref(id);
  g_dbus_connection_emit_signal(sender, nullptr, "/app/zavorido/Test", "app.zavorido.Test",
                                "Marker", nullptr, nullptr);
  // Emitting only queues the message, so it is pushed out before the wait starts.
  g_dbus_connection_flush_sync(sender, nullptr, nullptr);
  const bool delivered = spinUntil([&] { return seen; });
  // The handler writes to `seen` in this stack frame, so the subscription must end before
  // returning, after a timeout too.
  g_dbus_connection_signal_unsubscribe(receiver, marker);
  if (delivered) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the marker signal never arrived";
}

}  // namespace dv::platform::testing
