#pragma once

// The report window's layout as it crosses to the window helper: a D-Bus dictionary (a{sv}).
// Both processes build from this one table of keys, so they cannot disagree on a name.

#include <glib.h>

#include "platform/report_window.h"

namespace dv::platform::glib {

// A floating a{sv} holding every field of `layout`.
GVariant* layoutToVariant(const ReportWindowLayout& layout);
// The layout in `dictionary` (a{sv}); fields it lacks or holds with another type keep their
// defaults.
ReportWindowLayout layoutFromVariant(GVariant* dictionary);

}  // namespace dv::platform::glib
