// Every method answers at once except RunAlert, which answers when the alert is dismissed: its
// dialog runs modally inside the call (a nested main loop), so further calls, a second alert
// among them, are served meanwhile. Replies go out only to calls that asked for one. The object
// is the skeleton generated from the interface: a call whose arguments do not match it is
// answered with an error before it reaches a handler here.

#include "platform/linux/gtk/helper_service.h"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/linux/glib/window_layout.h"
#include "platform/linux/gtk/long_lines.h"
#include "platform/linux/gtk/window_services.h"
#include "platform/posix/diagnostics.h"
#include "window_helper_protocol.h"

namespace dv::platform::gtk {
namespace {

// The text in file `fd`, cut to what a window shows (see cutLongText). Mapped rather than read,
// so that a report of any size costs the helper only the part shown.
std::optional<std::string> shownText(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty file is answered here as empty text, not as a
  // failure.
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

// Nested in the class so that static functions, which GObject signals can call, reach its private
// members. Each handler returns TRUE to tell GDBus that the invocation has been dealt with,
// answered or refused; FALSE would have the skeleton reply that the method is not implemented.
struct HelperService::Handlers {
  // The service a call has come to, which counts it.
  static HelperService& called(gpointer self) {
    // The time is taken before a handler looks up its window, so a call refused for an unknown id
    // counts too.
    auto& service = *static_cast<HelperService*>(self);
    service.lastCall_ = g_get_monotonic_time();
    return service;
  }

  // A call that arrives during the nested loop enters these handlers again, on the same service,
  // before this one has replied. The service has to outlive the loop, since it is written to
  // afterwards.
  static gboolean runAlert(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                           const gchar* message, const gchar* informative,
                           const gchar* const* buttons, gpointer self) {
    HelperService& service = called(self);
    AlertSpec alert{message, informative, {}};
    for (const gchar* const* button = buttons; *button != nullptr; ++button) {
      alert.buttons.emplace_back(*button);
    }
    // The invocation is kept alive across the nested loop by its own reference.
    const int response = service.alerts_->runModal(alert);
    // Counted again at the end: an alert left up for ten minutes, with no other call meanwhile,
    // would otherwise leave lastCall_ ten minutes old when it is answered.
    service.lastCall_ = g_get_monotonic_time();
    dv_window_helper1_complete_run_alert(object, invocation, response);
    return TRUE;
  }

  static gboolean createReportWindow(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                                     guint id, GVariant* layout, gpointer self) {
    HelperService& service = called(self);
    std::optional<WindowPlacement> placement;
    WindowPlacement p;
    // The placement travels in the same dictionary under its own key, which layoutFromVariant does
    // not read. When the key is missing or has another type, the lookup fails and `placement`
    // stays empty.
    if (g_variant_lookup(layout, "placement", "(iiii)", &p.x, &p.y, &p.width, &p.height)) {
      placement = p;
    }
    // Assigning to an id already in use destroys the window it held. The callback keeps a bare
    // pointer to the skeleton, which relies on `skeleton_` being declared before `windows_` and
    // hence destroyed after it.
    service.windows_[id] = makePlacedReportWindow(
        glib::layoutFromVariant(layout), placement, [object, id](const WindowPlacement& left) {
          dv_window_helper1_emit_report_window_hidden(object, id, left.x, left.y, left.width,
                                                      left.height);
        });
    dv_window_helper1_complete_create_report_window(object, invocation);
    return TRUE;
  }

  static gboolean destroyReportWindow(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                                      guint id, gpointer self) {
    // Erasing an id that is not there does nothing and the call still succeeds, unlike the
    // handlers that go through window().
    called(self).windows_.erase(id);
    dv_window_helper1_complete_destroy_report_window(object, invocation);
    return TRUE;
  }

  static gboolean setReportTitle(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                                 guint id, const gchar* title, gpointer self) {
    // On null, window() has already sent the error; completing the call as well would answer one
    // invocation twice.
    if (ReportWindow* report = called(self).window(id, invocation)) {
      report->setTitle(title);
      dv_window_helper1_complete_set_report_title(object, invocation);
    }
    return TRUE;
  }

  static gboolean setReportText(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                                GUnixFDList* fds, guint id, GVariant* text, gpointer self) {
    ReportWindow* report = called(self).window(id, invocation);
    if (report == nullptr) return TRUE;
    // The variant holds only an index into the descriptors that came with the message, not a
    // descriptor.
    const gint32 index = g_variant_get_handle(text);
    // g_unix_fd_list_get duplicates the descriptor, so this copy has to be closed here while the
    // list keeps its own. A message without descriptors gives -1, which ends in the same error as
    // an unreadable file.
    const int fd = fds != nullptr ? g_unix_fd_list_get(fds, index, nullptr) : -1;
    std::optional<std::string> shown = fd >= 0 ? shownText(fd) : std::nullopt;
    if (fd >= 0) ::close(fd);
    // An empty file still has a value here and is set like other text; a failed read returns
    // before setText.
    if (!shown) {
      invalidArgument(invocation, "the text cannot be read");
      return TRUE;
    }
    report->setText(*shown);
    dv_window_helper1_complete_set_report_text(object, invocation, nullptr);
    return TRUE;
  }

  static gboolean scrollReportToBeginning(DvWindowHelper1* object,
                                          GDBusMethodInvocation* invocation, guint id,
                                          gpointer self) {
    if (ReportWindow* report = called(self).window(id, invocation)) {
      report->scrollToBeginning();
      dv_window_helper1_complete_scroll_report_to_beginning(object, invocation);
    }
    return TRUE;
  }

  static gboolean showReport(DvWindowHelper1* object, GDBusMethodInvocation* invocation, guint id,
                             gpointer self) {
    if (ReportWindow* report = called(self).window(id, invocation)) {
      report->showAndMakeKey();
      dv_window_helper1_complete_show_report(object, invocation);
    }
    return TRUE;
  }

  static gboolean setClipboardText(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                                   const gchar* text, gpointer self) {
    called(self).pasteboard_->setString(text);
    dv_window_helper1_complete_set_clipboard_text(object, invocation);
    return TRUE;
  }

  static gboolean clearClipboard(DvWindowHelper1* object, GDBusMethodInvocation* invocation,
                                 gpointer self) {
    called(self).pasteboard_->clearContents();
    dv_window_helper1_complete_clear_clipboard(object, invocation);
    return TRUE;
  }
};

std::unique_ptr<HelperService> HelperService::exportOn(GDBusConnection* connection) {
  std::unique_ptr<HelperService> service(new HelperService());
  DvWindowHelper1* object = service->skeleton_.get();
  HelperService* self = service.get();
  // Handlers are connected before the export, so that no call can find the object without them.
  // They carry a bare pointer to the service, which is why the destructor disconnects them.
  g_signal_connect(object, "handle-run-alert", G_CALLBACK(Handlers::runAlert), self);
  g_signal_connect(object, "handle-create-report-window", G_CALLBACK(Handlers::createReportWindow),
                   self);
  g_signal_connect(object, "handle-destroy-report-window",
                   G_CALLBACK(Handlers::destroyReportWindow), self);
  g_signal_connect(object, "handle-set-report-title", G_CALLBACK(Handlers::setReportTitle), self);
  g_signal_connect(object, "handle-set-report-text", G_CALLBACK(Handlers::setReportText), self);
  g_signal_connect(object, "handle-scroll-report-to-beginning",
                   G_CALLBACK(Handlers::scrollReportToBeginning), self);
  g_signal_connect(object, "handle-show-report", G_CALLBACK(Handlers::showReport), self);
  g_signal_connect(object, "handle-set-clipboard-text", G_CALLBACK(Handlers::setClipboardText),
                   self);
  g_signal_connect(object, "handle-clear-clipboard", G_CALLBACK(Handlers::clearClipboard), self);
  g_autoptr(GError) error = nullptr;
  if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(object), connection,
                                        glib::kWindowHelperPath, &error)) {
    posix::writeDiagnosticLine(
        build::kWindowHelperName,
        std::string(_("cannot export the window service")) + ": " + error->message);
    // Dropping `service` here runs the destructor on an object that was not exported, hence its
    // check for a connection.
    return nullptr;
  }
  return service;
}

// lastCall_ starts at the construction time, so that idle time has a meaningful start before the
// first call arrives.
HelperService::HelperService()
    : skeleton_(glib::GObjectPtr<DvWindowHelper1>::adopt(dv_window_helper1_skeleton_new())),
      lastCall_(g_get_monotonic_time()),
      alerts_(makeAlerts()),
      pasteboard_(makePasteboard()) {}

HelperService::~HelperService() {
  // The windows, which speak through the object, go before it (members in reverse order).
  auto* exported = G_DBUS_INTERFACE_SKELETON(skeleton_.get());
  if (g_dbus_interface_skeleton_get_connection(exported) != nullptr) {
    g_dbus_interface_skeleton_unexport(exported);
  }
  // Matched by the user data given when connecting, this removes all the handlers at once, so a
  // skeleton still referenced elsewhere cannot call into a destroyed service.
  g_signal_handlers_disconnect_by_data(skeleton_.get(), this);
}

void HelperService::sayIdle() {
  dv_window_helper1_emit_idle(skeleton_.get());
}

// The pointer still belongs to `windows_` and lasts until its id is erased or assigned a new
// window.
ReportWindow* HelperService::window(guint id, GDBusMethodInvocation* invocation) {
  auto found = windows_.find(id);
  if (found == windows_.end()) {
    invalidArgument(invocation, "no such report window");
    return nullptr;
  }
  return found->second.get();
}

}  // namespace dv::platform::gtk
