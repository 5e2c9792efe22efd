#include "platform/linux/present_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace dv::platform::gtk {

void presentWindow(GtkWindow* window) {
  guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
  // Outside an input event (a menu click arrives over D-Bus), ask the X server for "now".
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (time == GDK_CURRENT_TIME && GDK_IS_X11_DISPLAY(display)) {
    time = gdk_x11_get_server_time(
        gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
  }
#endif
  gtk_window_present_with_time(window, time);
}

}  // namespace dv::platform::gtk
