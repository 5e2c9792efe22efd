// Links open in the user's default handler through GIO, which starts the handler's desktop
// entry with an argument vector: no shell, no xdg-open.

#include <gio/gio.h>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {
namespace {

class GioWorkspace final : public Workspace {
 public:
  Result openURL(const std::string& url) override {
    // A plain launch context: the handler inherits this process's environment (DISPLAY,
    // WAYLAND_DISPLAY). Startup notification needs the display server's timestamps, which a
    // process without a toolkit does not have.
    auto context = glib::GObjectPtr<GAppLaunchContext>::adopt(g_app_launch_context_new());
    g_autoptr(GError) error = nullptr;
    return Result::of(g_app_info_launch_default_for_uri(url.c_str(), context.get(), &error));
  }
};

}  // namespace

std::unique_ptr<Workspace> makeWorkspace() {
  return std::make_unique<GioWorkspace>();
}

}  // namespace dv::platform::gio
