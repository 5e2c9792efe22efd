#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {

// Refuses method calls to one object and every object below it whose arguments are far larger
// than any panel host sends, before anything of ours or of libdbusmenu-glib looks at them: a
// client on the session bus could otherwise hold the main loop for seconds and grow the process
// for good with one call. A refused call gets org.freedesktop.DBus.Error.LimitsExceeded.
//
// The check runs as a filter on the connection's own message thread, where GDBus has just read
// the message: the refusal costs the main loop nothing. A call may carry at most kMaxElements
// entries in any array, kMaxStringBytes in any string and kMaxValues values in all.
class CallGuard {
 public:
  static constexpr std::size_t kMaxElements = 1000;
  static constexpr std::size_t kMaxStringBytes = 512;
  static constexpr std::size_t kMaxValues = 16384;

  // Guards `path` and the paths below it on `bus` (null: nothing to guard).
  CallGuard(GDBusConnection* bus, std::string path);
  ~CallGuard();
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

 private:
  glib::GObjectPtr<GDBusConnection> bus_;
  guint filter_ = 0;
};

}  // namespace dv::platform::gio
