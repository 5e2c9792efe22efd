// A window helper that refuses every call, as one of another build might: it connects as the
// real one does (`--fd=N`, the client end of the handshake) and serves the helper's object with
// no method implemented, so that every call is answered with an error. It says `Idle` every
// fifth of a second, so that the resident process lets it go (closes the connection) once no
// call to it is on its way; it ends when the connection closes.

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/glib/gobject_ptr.h"
#include "window_helper_protocol.h"

using dv::platform::glib::GObjectPtr;

int main(int argc, char** argv) {
  if (argc != 2 || std::strncmp(argv[1], "--fd=", 5) != 0) {
    std::fprintf(stderr, "usage: refusing_helper --fd=N\n");
    return 2;
  }
  GError* error = nullptr;
  const auto socket =
      GObjectPtr<GSocket>::adopt(g_socket_new_from_fd(std::atoi(argv[1] + 5), &error));
  if (!socket) {
    std::fprintf(stderr, "refusing_helper: %s\n", error->message);
    return 1;
  }
  const auto stream = GObjectPtr<GSocketConnection>::adopt(
      g_socket_connection_factory_create_connection(socket.get()));
  const auto connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_sync(
      G_IO_STREAM(stream.get()), nullptr,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_DELAY_MESSAGE_PROCESSING),
      nullptr, nullptr, &error));
  if (!connection) {
    std::fprintf(stderr, "refusing_helper: %s\n", error->message);
    return 1;
  }
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  g_signal_connect(connection.get(), "closed",
                   G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer) { ::_exit(0); }),
                   nullptr);
  // No handler is connected: the skeleton answers each call "not implemented".
  const auto object = GObjectPtr<DvWindowHelper1>::adopt(dv_window_helper1_skeleton_new());
  if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(object.get()), connection.get(),
                                        dv::platform::glib::kWindowHelperPath, &error)) {
    std::fprintf(stderr, "refusing_helper: %s\n", error->message);
    return 1;
  }
  g_dbus_connection_start_message_processing(connection.get());
  g_timeout_add(
      200,
      [](gpointer data) -> gboolean {
        dv_window_helper1_emit_idle(static_cast<DvWindowHelper1*>(data));
        return G_SOURCE_CONTINUE;
      },
      object.get());
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);  // never returns: the connection's close ends the process
  return 0;
}
