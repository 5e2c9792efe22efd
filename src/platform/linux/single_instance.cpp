#include "platform/linux/single_instance.h"

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.h"
#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {
namespace {

// GApplication owns the bus name for the primary instance and finds it owned for any other.
// The application is never run: the name is all that is wanted, and the GLib main loop the
// platform runs keeps the connection serviced.
class GApplicationInstance final : public SingleInstance {
 public:
  GApplicationInstance()
      : application_(GObjectPtr<GApplication>::adopt(
            g_application_new(kAppId, G_APPLICATION_DEFAULT_FLAGS))) {
    GError* error = nullptr;
    if (!g_application_register(application_.get(), nullptr, &error)) {
      g_error_free(error);  // no session bus: nobody to share the session with
      return;
    }
    remote_ = g_application_get_is_remote(application_.get()) != FALSE;
  }
  GApplicationInstance(const GApplicationInstance&) = delete;
  GApplicationInstance& operator=(const GApplicationInstance&) = delete;

  bool anotherIsRunning() const override { return remote_; }

 private:
  GObjectPtr<GApplication> application_;
  bool remote_ = false;
};

}  // namespace

std::unique_ptr<SingleInstance> claimSingleInstance() {
  return std::make_unique<GApplicationInstance>();
}

}  // namespace dv::platform::gtk
