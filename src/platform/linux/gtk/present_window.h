#pragma once

#include <gtk/gtk.h>

namespace dv::platform::gtk {

// Shows `window` in front and gives it the focus, with a timestamp the window manager accepts
// as the user's own request (focus-stealing prevention refuses windows presented without one).
void presentWindow(GtkWindow* window);

}  // namespace dv::platform::gtk
