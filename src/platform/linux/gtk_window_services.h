#pragma once

#include <optional>

#include "platform/linux/linux_platform.h"

namespace dv::platform::gtk {

// The GTK 3 alerts, report windows and clipboard, in this process. Initialises GTK on the
// display; nothing when no display can be opened. Main thread; call once.
std::optional<WindowServices> makeGtkWindowServices();

}  // namespace dv::platform::gtk
