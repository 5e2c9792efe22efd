// Every method answers at once except RunAlert, which answers when the alert is dismissed: its
// dialog runs modally inside the call (a nested main loop), so further calls, a second alert
// among them, are served meanwhile. Replies go out only to calls that asked for one.

#include "platform/linux/gtk/helper_service.h"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/linux/glib/window_layout.h"
#include "platform/linux/gtk/long_lines.h"
#include "platform/linux/gtk/window_services.h"
#include "platform/posix/diagnostics.h"
#include "window_helper_xml.h"

namespace dv::platform::gtk {
namespace {

// The text in file `fd`, cut to what a window shows (see cutLongText). Mapped rather than read,
// so that a report of any size costs the helper only the part shown.
std::optional<std::string> shownText(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return std::string();
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return std::nullopt;
  std::string text = cutLongText(std::string_view(static_cast<const char*>(mapped), size));
  ::munmap(mapped, size);
  return text;
}

void invalidArgument(GDBusMethodInvocation* invocation, const char* what) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s",
                                        what);
}

}  // namespace

std::unique_ptr<HelperService> HelperService::exportOn(GDBusConnection* connection) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(glib::kWindowHelperXml, &error);
  if (node == nullptr) {
    posix::writeDiagnosticLine(build::kWindowHelperName,
                               std::string(_("bad interface description")) + ": " + error->message);
    g_error_free(error);
    return nullptr;
  }
  std::unique_ptr<HelperService> service(new HelperService(connection));
  static const GDBusInterfaceVTable vtable = {&HelperService::onCall, nullptr, nullptr, {}};
  service->registration_ = g_dbus_connection_register_object(
      connection, glib::kWindowHelperPath,
      g_dbus_node_info_lookup_interface(node, glib::kWindowHelperInterface), &vtable, service.get(),
      nullptr, &error);
  g_dbus_node_info_unref(node);
  if (service->registration_ == 0) {
    posix::writeDiagnosticLine(
        build::kWindowHelperName,
        std::string(_("cannot export the window service")) + ": " + error->message);
    g_error_free(error);
    return nullptr;
  }
  return service;
}

HelperService::HelperService(GDBusConnection* connection)
    : connection_(connection),
      lastCall_(g_get_monotonic_time()),
      alerts_(makeAlerts()),
      pasteboard_(makePasteboard()) {}

HelperService::~HelperService() {
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
}

void HelperService::sayIdle() {
  g_dbus_connection_emit_signal(connection_, nullptr, glib::kWindowHelperPath,
                                glib::kWindowHelperInterface, "Idle", nullptr, nullptr);
}

void HelperService::onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<HelperService*>(self)->call(method, parameters, invocation);
}

ReportWindow* HelperService::window(GVariant* parameters, GDBusMethodInvocation* invocation) {
  guint32 id = 0;
  g_variant_get_child(parameters, 0, "u", &id);
  auto found = windows_.find(id);
  if (found == windows_.end()) {
    invalidArgument(invocation, "no such report window");
    return nullptr;
  }
  return found->second.get();
}

void HelperService::call(const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation) {
  lastCall_ = g_get_monotonic_time();
  const std::string_view name = method;
  if (name == "RunAlert") {
    const gchar* message = nullptr;
    const gchar* informative = nullptr;
    GVariantIter* buttons = nullptr;
    g_variant_get(parameters, "(&s&sas)", &message, &informative, &buttons);
    AlertSpec alert{message, informative, {}};
    const gchar* button = nullptr;
    while (g_variant_iter_next(buttons, "&s", &button)) alert.buttons.emplace_back(button);
    g_variant_iter_free(buttons);
    // The invocation is kept alive across the nested loop by its own reference.
    const int response = alerts_->runModal(alert);
    lastCall_ = g_get_monotonic_time();
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(i)", response));
    return;
  }
  if (name == "CreateReportWindow") {
    guint32 id = 0;
    GVariant* layout = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &id, &layout);
    std::optional<WindowPlacement> placement;
    WindowPlacement p;
    if (g_variant_lookup(layout, "placement", "(iiii)", &p.x, &p.y, &p.width, &p.height)) {
      placement = p;
    }
    GDBusConnection* connection = connection_;
    windows_[id] = makePlacedReportWindow(
        glib::layoutFromVariant(layout), placement, [connection, id](const WindowPlacement& left) {
          g_dbus_connection_emit_signal(
              connection, nullptr, glib::kWindowHelperPath, glib::kWindowHelperInterface,
              "ReportWindowHidden",
              g_variant_new("(uiiii)", id, left.x, left.y, left.width, left.height), nullptr);
        });
    g_variant_unref(layout);
  } else if (name == "DestroyReportWindow") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    windows_.erase(id);
  } else if (name == "SetReportTitle") {
    ReportWindow* report = window(parameters, invocation);
    if (report == nullptr) return;
    const gchar* title = nullptr;
    g_variant_get_child(parameters, 1, "&s", &title);
    report->setTitle(title);
  } else if (name == "SetReportText") {
    ReportWindow* report = window(parameters, invocation);
    if (report == nullptr) return;
    gint32 index = -1;
    g_variant_get_child(parameters, 1, "h", &index);
    GUnixFDList* fds =
        g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
    const int fd = fds != nullptr ? g_unix_fd_list_get(fds, index, nullptr) : -1;
    std::optional<std::string> text = fd >= 0 ? shownText(fd) : std::nullopt;
    if (fd >= 0) ::close(fd);
    if (!text) {
      invalidArgument(invocation, "the text cannot be read");
      return;
    }
    report->setText(*text);
  } else if (name == "ScrollReportToBeginning") {
    ReportWindow* report = window(parameters, invocation);
    if (report == nullptr) return;
    report->scrollToBeginning();
  } else if (name == "ShowReport") {
    ReportWindow* report = window(parameters, invocation);
    if (report == nullptr) return;
    report->showAndMakeKey();
  } else if (name == "SetClipboardText") {
    const gchar* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    pasteboard_->setString(text);
  } else if (name == "ClearClipboard") {
    pasteboard_->clearContents();
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace dv::platform::gtk
