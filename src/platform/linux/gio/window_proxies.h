#pragma once

// Alerts, report windows and the clipboard of the resident process: proxies that forward every
// call to the window helper (window_helper.h), starting it when it is first needed. All three
// share one helper. Main thread only.
//
// When no helper can be started (or it ends while it is being used): an alert answers as
// Escape would, with the last button (1000 when none were added); a window stays unshown and
// a copy does not happen. The helper's launcher says why on stderr.
//
// When the helper answers a call with an error (one it refuses, or that does not match its
// interface): one line on stderr says what did not happen, and the same holds: the alert
// answers as Escape, the window shows what the helper took or stays unshown, the copy or the
// clear does not happen.

#include <memory>

#include "platform/alerts.h"
#include "platform/pasteboard.h"
#include "platform/report_window.h"

namespace dv::platform::gio {

class WindowHelper;

// runModal keeps the default main context running while the alert is up (a nested main loop),
// as a toolkit dialog would: the status item and its menu keep answering.
std::unique_ptr<Alerts> makeAlertsProxy(std::shared_ptr<WindowHelper> helper);
std::unique_ptr<ReportWindows> makeReportWindowsProxy(std::shared_ptr<WindowHelper> helper);
std::unique_ptr<Pasteboard> makePasteboardProxy(std::shared_ptr<WindowHelper> helper);

}  // namespace dv::platform::gio
