#include "platform/linux/gtk/present_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace dv::platform::gtk {

void presentWindow(GtkWindow* window) {
  guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
  // Outside an input event (a menu click arrives over D-Bus), ask the X server for "now". The
  // answer comes as a PropertyNotify on the window asked with, which therefore has to listen
  // for property changes (a GTK toplevel does not by default; the root window's events never
  // reach GDK's wait): without that the call never returns.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (time == GDK_CURRENT_TIME && GDK_IS_X11_DISPLAY(display)) {
    gtk_widget_realize(GTK_WIDGET(window));
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    gdk_window_set_events(
        own, static_cast<GdkEventMask>(gdk_window_get_events(own) | GDK_PROPERTY_CHANGE_MASK));
    time = gdk_x11_get_server_time(own);
  }
#endif
  gtk_window_present_with_time(window, time);
}

}  // namespace dv::platform::gtk
