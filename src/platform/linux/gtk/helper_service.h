#pragma once

// The window helper's D-Bus object: the report windows, alerts and clipboard of this process,
// served to the resident process on their private connection.

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/alerts.h"
#include "platform/pasteboard.h"
#include "platform/report_window.h"

namespace dv::platform::gtk {

class HelperService {
 public:
  // Exports the object on `connection` (which must not process messages yet). GTK is
  // initialised. Null, with the reason on stderr, when the object cannot be exported.
  static std::unique_ptr<HelperService> exportOn(GDBusConnection* connection);
  ~HelperService();
  HelperService(const HelperService&) = delete;
  HelperService& operator=(const HelperService&) = delete;

  // The monotonic time (g_get_monotonic_time) of the last call that arrived.
  std::int64_t lastCall() const { return lastCall_; }
  // Emits `Idle`: the resident process may now close the connection, which ends this process.
  void sayIdle();

 private:
  explicit HelperService(GDBusConnection* connection);
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer self);
  void call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  ReportWindow* window(GVariant* parameters, GDBusMethodInvocation* invocation);

  GDBusConnection* connection_;
  guint registration_ = 0;
  std::int64_t lastCall_ = 0;
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<Pasteboard> pasteboard_;
  std::map<std::uint32_t, std::unique_ptr<ReportWindow>> windows_;
};

}  // namespace dv::platform::gtk
