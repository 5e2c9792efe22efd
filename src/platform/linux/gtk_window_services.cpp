/*
 * Names the program before GTK starts, since GDK derives the window class then, and builds the
 * services only once a display is open.
 */
#include "platform/linux/gtk_window_services.h"

#include <gtk/gtk.h>

#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {

std::optional<WindowServices> makeGtkWindowServices() {
  g_set_prgname(kAppId);  // the window class, matched against duruduze-vav.desktop
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  return WindowServices{makeAlerts(), makeReportWindows(), makePasteboard()};
}

}  // namespace dv::platform::gtk
