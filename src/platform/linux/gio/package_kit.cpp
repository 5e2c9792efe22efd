// Installing packages through PackageKit's session interface, which desktop software centres
// provide: it shows its own confirmation, asks for the password through polkit and reports
// progress itself. The call returns only when the install has finished, which can take minutes,
// so it is sent without waiting for its reply.

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/linux/gio/session_services.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {
namespace {

constexpr const char* kName = "org.freedesktop.PackageKit";
constexpr const char* kPath = "/org/freedesktop/PackageKit";
constexpr const char* kInterface = "org.freedesktop.PackageKit.Modify2";
// Long enough for a download and an install; the reply is ignored in any case.
constexpr int kCallTimeoutMs = 60 * 60 * 1000;

bool nameHasOwner(GDBusConnection* bus, const char* name) {
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  return owned != FALSE;
}

class PackageKitInstaller final : public PackageInstaller {
 public:
  explicit PackageKitInstaller(std::string desktopId) : desktopId_(std::move(desktopId)) {}

  Result installPackages(const std::vector<std::string>& packages) override {
    // Looked up at each request: the session bus may have come up, or the service gone.
    const auto bus = glib::GObjectPtr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return Result::failure();
    const bool owned = nameHasOwner(bus.get(), kName);
    if (owned) {
      GVariantBuilder names;
      g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
      for (const std::string& package : packages)
        g_variant_builder_add(&names, "s", package.c_str());
      GVariantBuilder platformData;
      g_variant_builder_init(&platformData, G_VARIANT_TYPE("a{sv}"));
      // The default interaction: confirm, show progress and the result. The reply is awaited
      // only to be dropped: without a callback the message could still sit unsent when the
      // last reference to the connection goes, whereas a pending call holds the connection.
      g_dbus_connection_call(
          bus.get(), kName, kPath, kInterface, "InstallPackageNames",
          g_variant_new("(asssa{sv})", &names, "", desktopId_.c_str(), &platformData), nullptr,
          G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &PackageKitInstaller::replied, nullptr);
    }
    return Result::of(owned);
  }

 private:
  static void replied(GObject* bus, GAsyncResult* result, gpointer) {
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  }

  const std::string desktopId_;
};

}  // namespace

std::unique_ptr<PackageInstaller> makePackageKitInstaller(std::string desktopId) {
  return std::make_unique<PackageKitInstaller>(std::move(desktopId));
}

}  // namespace dv::platform::gio
