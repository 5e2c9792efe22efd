#include "platform/linux/gio/single_instance.h"

#include <gio/gio.h>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {
namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// RequestName's flag and answers, as the D-Bus protocol numbers them.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// A holder that leaves just as it is pinged frees the name; asking again settles it.
constexpr int kAttempts = 3;

// A call to the bus itself, which answers whatever the name's holder is doing.
GVariant* askBus(GDBusConnection* bus, const char* method, GVariant* arguments,
                 const char* replyType) {
  return g_dbus_connection_call_sync(bus, kBus, kBusPath, kBus, method, arguments,
                                     G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                     nullptr);
}

enum class Ping { answered, silent, gone };

// Any reply counts as an answer, an error reply too. The ping is answered by the holder's
// connection thread, so it tells a stopped or wedged process from a running one.
Ping ping(GDBusConnection* bus) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, glib::kAppId, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerSeconds * 1000, nullptr, &error);
  if (reply != nullptr) return Ping::answered;
  Ping result = Ping::answered;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    result = Ping::silent;
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    result = Ping::gone;
  }
  return result;
}

class BusNameInstance final : public SingleInstance {
 public:
  BusNameInstance()
      : bus_(glib::GObjectPtr<GDBusConnection>::adopt(
            g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
    if (!bus_) return;  // no session bus: nobody to share the session with
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      g_autoptr(GVariant) reply = askBus(bus_.get(), "RequestName",
                                         g_variant_new("(su)", glib::kAppId, kDoNotQueue), "(u)");
      if (reply == nullptr) return;  // the bus refuses to say: counted as the only one
      guint32 answer = 0;
      g_variant_get(reply, "(u)", &answer);
      if (answer == kPrimaryOwner || answer == kAlreadyOwner) return;
      switch (ping(bus_.get())) {
        case Ping::answered:
          claim_ = Claim::anotherRuns;
          return;
        case Ping::silent:
          claim_ = Claim::anotherSilent;
          holder_ = holderProcess();
          return;
        case Ping::gone:
          break;
      }
    }
    claim_ = Claim::anotherRuns;  // the name keeps changing hands: someone else is starting it
  }

  Claim claim() const override { return claim_; }
  std::optional<pid_t> holder() const override { return holder_; }

 private:
  std::optional<pid_t> holderProcess() const {
    g_autoptr(GVariant) reply =
        askBus(bus_.get(), "GetConnectionUnixProcessID", g_variant_new("(s)", glib::kAppId), "(u)");
    if (reply == nullptr) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    return static_cast<pid_t>(pid);
  }

  glib::GObjectPtr<GDBusConnection> bus_;
  Claim claim_ = Claim::ours;
  std::optional<pid_t> holder_;
};

}  // namespace

std::unique_ptr<SingleInstance> claimSingleInstance() {
  return std::make_unique<BusNameInstance>();
}

}  // namespace dv::platform::gio
