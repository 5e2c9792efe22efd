// duruduze-vav-windows: the report window, alerts and the clipboard of Duruduze Vav, in a
// process of their own so that the resident process links no toolkit. The resident process
// starts it with one end of a socket pair as file descriptor `--fd=N` and speaks peer-to-peer
// D-Bus on it (it authenticates as the server; this side is the client).
//
// It lives as long as it is useful and no longer, but the resident process decides when it
// goes: only there is it known whether a call is already on its way here.
// - the connection closes (the resident process ended or dropped it): exit at once;
// - no window shown and no call for the idle time (30 s; DV_WINDOW_HELPER_IDLE_SECONDS, a
//   whole number of seconds, sets another, for tests): say `Idle`, and again after every
//   further idle time while still idle; the resident process closes the connection when no
//   call of its own is on its way. Not while this process still owns the clipboard: then the
//   text goes to the clipboard manager first, where one runs; with none, the helper stays
//   silent, serving the text, until another application owns the clipboard.
// Exiting on its own instead would lose whatever call was sent in the moment before it went.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/linux/glib/app_identity.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/gtk/app_icon.h"
#include "platform/linux/gtk/helper_service.h"
#include "platform/linux/gtk/window_services.h"
#include "platform/posix/diagnostics.h"

namespace {

using dv::platform::glib::GObjectPtr;
using dv::platform::gtk::HelperService;

constexpr const char* kName = dv::build::kWindowHelperName;

std::optional<long> wholeNumber(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
}

long idleSeconds() {
  auto seconds = wholeNumber(std::getenv("DV_WINDOW_HELPER_IDLE_SECONDS"));
  return seconds && *seconds > 0 ? *seconds : 30;
}

bool anyWindowShown() {
  bool shown = false;
  g_autoptr(GList) windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr && !shown; node = node->next) {
    shown = gtk_widget_get_visible(GTK_WIDGET(node->data));
  }
  return shown;
}

struct Lifetime {
  HelperService* service;
  std::int64_t idleMicroseconds;
  // A window was shown, or the idle time was last counted from here.
  std::int64_t busySince = g_get_monotonic_time();
};

// Once a second: how long it has been since a window was shown or a call came.
gboolean checkIdle(gpointer data) {
  auto& life = *static_cast<Lifetime*>(data);
  const std::int64_t now = g_get_monotonic_time();
  if (anyWindowShown()) life.busySince = now;
  const std::int64_t quietSince = std::max(life.busySince, life.service->lastCall());
  if (now - quietSince < life.idleMicroseconds) return G_SOURCE_CONTINUE;
  life.busySince = now;  // whatever follows, look again after another idle time
  if (dv::platform::gtk::ownsClipboard()) {
    GdkDisplay* display = gdk_display_get_default();
    if (!gdk_display_supports_clipboard_persistence(display)) return G_SOURCE_CONTINUE;
    // Handed over before saying so: the resident process may close the connection at once.
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  }
  life.service->sayIdle();
  return G_SOURCE_CONTINUE;
}

void onClosed(GDBusConnection*, gboolean, GError*, gpointer) {
  // Nothing is left to serve, and the dialogs or windows would belong to nobody.
  std::fflush(nullptr);
  ::_exit(0);
}

GObjectPtr<GDBusConnection> connect(int fd) {
  g_autoptr(GError) error = nullptr;
  const auto socket = GObjectPtr<GSocket>::adopt(g_socket_new_from_fd(fd, &error));
  if (!socket) {
    dv::platform::posix::writeDiagnosticLine(
        kName, dv::i18n::fill(_("file descriptor {0} is no socket"), {std::to_string(fd)}) + ": " +
                   error->message);
    return {};
  }
  const auto stream = GObjectPtr<GSocketConnection>::adopt(
      g_socket_connection_factory_create_connection(socket.get()));
  auto connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_sync(
      G_IO_STREAM(stream.get()), nullptr,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_DELAY_MESSAGE_PROCESSING),
      nullptr, nullptr, &error));
  if (!connection) {
    dv::platform::posix::writeDiagnosticLine(
        kName, dv::i18n::fill(_("no connection to {0}"), {dv::build::kProgramName}) + ": " +
                   error->message);
  }
  return connection;
}

}  // namespace

int main(int argc, char** argv) {
  // The user's language, and the numbers in the C locale, which gtk_init would otherwise undo.
  dv::i18n::useEnvironmentLocale();
  gtk_disable_setlocale();
  g_autofree gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  const std::string executable = self != nullptr ? self : argc > 0 ? argv[0] : kName;
  dv::platform::gtk::useTranslations(executable);

  std::optional<long> fd;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--fd=", 5) == 0) fd = wholeNumber(argv[i] + 5);
  }
  if (!fd) {
    // TRANSLATORS: {0} is the application's program, {1} this helper's; "--fd=N" stays.
    dv::platform::posix::writeDiagnosticLine(
        kName, dv::i18n::fill(_("started by {0} only (usage: {1} --fd=N)"),
                              {dv::build::kProgramName, kName}));
    return 2;
  }
  // The window class, matched against the application's desktop entry.
  g_set_prgname(dv::platform::glib::kAppId);
  g_set_application_name(dv::platform::glib::kAppName);

  const GObjectPtr<GDBusConnection> connection = connect(static_cast<int>(*fd));
  if (!connection) return 1;
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  g_signal_connect(connection.get(), "closed", G_CALLBACK(onClosed), nullptr);
  if (!gtk_init_check(nullptr, nullptr)) {
    dv::platform::posix::writeDiagnosticLine(kName, _("cannot open the display"));
    return 1;
  }
  dv::platform::gtk::useApplicationIcon(executable);
  auto service = HelperService::exportOn(connection.get());
  if (!service) return 1;
  g_dbus_connection_start_message_processing(connection.get());

  Lifetime life{service.get(), idleSeconds() * G_USEC_PER_SEC};
  g_timeout_add_seconds(1, checkIdle, &life);
  gtk_main();  // never returns: onClosed ends the process
  return 0;
}
