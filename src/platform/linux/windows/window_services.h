#pragma once

// The toolkit side of the report window, alerts and the clipboard: GTK 3 services that only the
// window helper (and the tests of these services) link. The resident process reaches them
// through the proxies of window_proxies.h. Every factory needs gtk_init to have succeeded first.

#include <memory>

#include "platform/alerts.h"
#include "platform/pasteboard.h"
#include "platform/report_window.h"

namespace dv::platform::gtk {

std::unique_ptr<Alerts> makeAlerts();
std::unique_ptr<ReportWindows> makeReportWindows();
std::unique_ptr<Pasteboard> makePasteboard();

// True while this process owns the CLIPBOARD selection (a clipboard manager or another
// application taking it over ends that).
bool ownsClipboard();

}  // namespace dv::platform::gtk
