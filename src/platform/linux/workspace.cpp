// Links open in the user's default handler through GIO, which starts the handler's desktop
// entry with an argument vector: no shell, no xdg-open.

#include <gtk/gtk.h>

#include "platform/linux/gobject_ptr.h"
#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {
namespace {

class GioWorkspace final : public Workspace {
 public:
  bool openURL(const std::string& url) override {
    // A launch context from the display gives the handler startup notification and focus.
    GObjectPtr<GdkAppLaunchContext> context;
    if (GdkDisplay* display = gdk_display_get_default()) {
      context = GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display));
    }
    GError* error = nullptr;
    bool opened = g_app_info_launch_default_for_uri(
        url.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, &error);
    g_clear_error(&error);
    return opened;
  }
};

}  // namespace

std::unique_ptr<Workspace> makeWorkspace() {
  return std::make_unique<GioWorkspace>();
}

}  // namespace dv::platform::gtk
