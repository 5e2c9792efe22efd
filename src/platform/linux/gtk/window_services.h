#pragma once

// The toolkit side of the report window, alerts and the clipboard: GTK 3 services that only the
// window helper (and the tests of these services) link. The resident process reaches them
// through the proxies of window_proxies.h. Every factory needs gtk_init to have succeeded first.

#include <functional>
#include <memory>
#include <optional>

#include "platform/alerts.h"
#include "platform/pasteboard.h"
#include "platform/report_window.h"

namespace dv::platform::gtk {

// Where the user left a report window, in root-window pixels.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

std::unique_ptr<Alerts> makeAlerts();
std::unique_ptr<ReportWindows> makeReportWindows();
std::unique_ptr<Pasteboard> makePasteboard();

// A report window as makeReportWindows builds it, shown the first time at `placement` when one
// is given (where the user left the window in an earlier helper); `onHidden` (may be null) is
// told where the user leaves it each time closing hides it.
std::unique_ptr<ReportWindow> makePlacedReportWindow(
    const ReportWindowLayout& layout, std::optional<WindowPlacement> placement,
    std::function<void(const WindowPlacement&)> onHidden);

// True while this process owns the CLIPBOARD selection (a clipboard manager or another
// application taking it over ends that).
bool ownsClipboard();

}  // namespace dv::platform::gtk
