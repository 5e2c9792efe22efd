#pragma once

// The window helper's D-Bus object: the report windows, alerts and clipboard of this process,
// served to the resident process on their private connection.

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/alerts.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/pasteboard.h"
#include "platform/report_window.h"
#include "window_helper_protocol.h"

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
  HelperService();
  // The skeleton's handlers, one a method (helper_service.cpp).
  struct Handlers;
  // Window `id`; null, with the call answered by an error, when there is none.
  ReportWindow* window(guint id, GDBusMethodInvocation* invocation);

  glib::GObjectPtr<DvWindowHelper1> skeleton_;  // exported while this lives; outlives the windows
  std::int64_t lastCall_ = 0;
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<Pasteboard> pasteboard_;
  std::map<std::uint32_t, std::unique_ptr<ReportWindow>> windows_;
};

}  // namespace dv::platform::gtk
