// The status item announces its label, icon and tooltip again when the session comes back from
// the lock screen and when a host registers with the watcher, and for nothing else. Stand-ins on
// buses of the test's own: logind on a system bus; the screensavers and the watcher on a session
// bus. The item, the stand-ins and a listener that counts the item's signals each have a
// connection of their own.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gio/status_notifier_item.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "support/desktop/desktop_support.h"
#include "support/desktop/private_bus.h"

namespace dv::platform::gio {
namespace {

using testing::deliveredInOrder;
using testing::ownName;
using testing::PrivateBus;
using testing::spinFor;
using testing::spinUntil;

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_32";
constexpr const char* kOtherSessionPath = "/org/freedesktop/login1/session/c7";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
const std::string kLabel = "Zavorido ($1.23 today \u00B7 $45.60)";

using Connection = glib::GObjectPtr<GDBusConnection>;

// One object with one interface on `bus`, every call answered by `answer` (null: no reply).
class StandIn {
 public:
  using Answer = std::function<GVariant*(const std::string& method, GVariant* parameters)>;
  StandIn(GDBusConnection* bus, const char* path, const char* xml, Answer answer)
      : bus_(bus), answer_(std::move(answer)) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable{onCall, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_, path, node->interfaces[0], &vtable,
                                                      this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
  }
  ~StandIn() { g_dbus_connection_unregister_object(bus_, registration_); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  std::vector<std::string> calls;

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<StandIn*>(data);
    self->calls.emplace_back(method);
    g_dbus_method_invocation_return_value(invocation, self->answer_(method, parameters));
  }

  GDBusConnection* bus_;
  Answer answer_;
  guint registration_ = 0;
};

constexpr const char* kManagerXml =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/>"
    "</method></interface></node>";
constexpr const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "</interface></node>";

void emit(GDBusConnection* from, const char* path, const char* interface, const char* signal,
          GVariant* parameters = nullptr) {
  g_dbus_connection_emit_signal(from, nullptr, path, interface, signal, parameters, nullptr);
  g_dbus_connection_flush_sync(from, nullptr, nullptr);
}

GVariant* lockedHint(const char* property, bool value) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", property, g_variant_new_boolean(value));
  return g_variant_new("(sa{sv}as)", kSessionInterface, &changed, nullptr);
}

// A call answered by the bus itself: once its reply is in, the bus has taken every message the
// connection sent before it (its signal subscriptions included).
void roundTrip(GDBusConnection* bus) {
  GVariant* id = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (id != nullptr) g_variant_unref(id);
}

class SessionUnlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(system.address().empty());
    ASSERT_FALSE(session.address().empty());
    // The item reaches the system bus through the process's shared connection.
    setenv("DBUS_SYSTEM_BUS_ADDRESS",
           withSystemBus ? system.address().c_str() : "unix:path=/nonexistent/dv-test-bus", 1);
    for (Connection* c : {&logind, &systemImpostor}) *c = Connection::adopt(system.connect());
    for (Connection* c : {&watcher, &screensavers, &sessionImpostor, &listener, &itemBus}) {
      *c = Connection::adopt(session.connect());
    }
    ASSERT_TRUE(logind && systemImpostor && watcher && screensavers && sessionImpostor &&
                listener && itemBus);

    manager = std::make_unique<StandIn>(
        logind.get(), "/org/freedesktop/login1", kManagerXml,
        [](const std::string&, GVariant*) { return g_variant_new("(o)", kSessionPath); });
    ASSERT_TRUE(ownName(logind.get(), "org.freedesktop.login1"));
    watcherObject = std::make_unique<StandIn>(
        watcher.get(), "/StatusNotifierWatcher", kWatcherXml,
        [](const std::string&, GVariant*) -> GVariant* { return nullptr; });
    ASSERT_TRUE(ownName(watcher.get(), kWatcher));
    ASSERT_TRUE(ownName(screensavers.get(), "org.gnome.ScreenSaver"));
    ASSERT_TRUE(ownName(screensavers.get(), "org.freedesktop.ScreenSaver"));

    StatusNotifierItem::Description description;
    description.id = "app.zavorido.DuruduzeVav";
    description.title = "Duruduze Vav";
    description.menuPath = "/MenuBar";
    path = StatusNotifierItem::objectPathFor(description.id);
    subscription = g_dbus_connection_signal_subscribe(
        listener.get(), g_dbus_connection_get_unique_name(itemBus.get()), kItemInterface, nullptr,
        path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onItemSignal, &heard, nullptr);
    roundTrip(listener.get());
    item = std::make_unique<StatusNotifierItem>(itemBus.get(), description);
    item->setLabel(kLabel, "Zavorido ($0.00 today \u00B7 $00.00)");
    item->setIcon("app.zavorido.DuruduzeVav-symbolic");
    item->setToolTip(kLabel, "Duruduze Vav \u00B7 healthy\nUpdated 14:05");
    ASSERT_TRUE(spinUntil([&] { return !watcherObject->calls.empty(); })) << "never registered";
    if (withSystemBus) {
      ASSERT_TRUE(spinUntil([&] { return !manager->calls.empty(); })) << "never asked logind";
      // The item's system connection: the reply to GetSession reached it before the marker, so
      // its subscriptions are made; the round trip has the bus take them.
      sharedSystem = Connection::adopt(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
      ASSERT_TRUE(sharedSystem);
      ASSERT_TRUE(deliveredInOrder(sharedSystem.get(), logind.get()));
      roundTrip(sharedSystem.get());
    }
    roundTrip(itemBus.get());
    // The changes just made are heard; from here on only announcements count.
    ASSERT_TRUE(settled());
    heard.clear();
  }

  void TearDown() override {
    item.reset();
    if (listener) g_dbus_connection_signal_unsubscribe(listener.get(), subscription);
    // Nothing may run on the item's behalf once it is gone.
    spinFor(std::chrono::milliseconds(400));
  }

  static void onItemSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* signal, GVariant* parameters, gpointer data) {
    std::string what = signal;
    if (what == "XAyatanaNewLabel") {
      const gchar* label = nullptr;
      g_variant_get(parameters, "(&s&s)", &label, nullptr);
      what += std::string(" ") + label;
    }
    static_cast<std::vector<std::string>*>(data)->push_back(what);
  }

  // Every signal sent so far has reached the item and had its effect: a coalesced announcement
  // has gone out, and the listener has heard everything the item sent.
  ::testing::AssertionResult settled() {
    for (GDBusConnection* sender : {logind.get(), systemImpostor.get()}) {
      if (!sharedSystem) break;
      if (auto in = deliveredInOrder(sharedSystem.get(), sender); !in) return in;
    }
    for (GDBusConnection* sender : {watcher.get(), screensavers.get(), sessionImpostor.get()}) {
      if (auto in = deliveredInOrder(itemBus.get(), sender); !in) return in;
    }
    spinFor(std::chrono::milliseconds(700));
    return deliveredInOrder(listener.get(), itemBus.get());
  }

  std::vector<std::string> announcements(int times) const {
    std::vector<std::string> expected;
    for (int i = 0; i < times; ++i) {
      expected.insert(expected.end(), {"XAyatanaNewLabel " + kLabel, "NewIcon", "NewToolTip"});
    }
    return expected;
  }

  bool withSystemBus = true;
  PrivateBus system;
  PrivateBus session;
  Connection logind, systemImpostor, watcher, screensavers, sessionImpostor, listener, itemBus;
  Connection sharedSystem;
  std::unique_ptr<StandIn> manager;
  std::unique_ptr<StandIn> watcherObject;
  std::string path;
  guint subscription = 0;
  std::vector<std::string> heard;
  std::unique_ptr<StatusNotifierItem> item;
};

TEST_F(SessionUnlockTest, EachUnlockAndEachHostRegisteredAnnouncesTheLabelIconAndTooltipAgain) {
  struct Trigger {
    const char* name;
    std::function<void()> send;
  };
  const std::vector<Trigger> triggers{
      {"logind Unlock", [&] { emit(logind.get(), kSessionPath, kSessionInterface, "Unlock"); }},
      {"logind LockedHint false",
       [&] {
         emit(logind.get(), kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
              lockedHint("LockedHint", false));
       }},
      {"GNOME screensaver off",
       [&] {
         emit(screensavers.get(), "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
              "ActiveChanged", g_variant_new("(b)", FALSE));
       }},
      {"KDE screensaver off",
       [&] {
         emit(screensavers.get(), "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
              g_variant_new("(b)", FALSE));
       }},
      {"freedesktop screensaver off",
       [&] {
         emit(screensavers.get(), "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
              "ActiveChanged", g_variant_new("(b)", FALSE));
       }},
      {"host registered",
       [&] {
         emit(watcher.get(), "/StatusNotifierWatcher", kWatcher, "StatusNotifierHostRegistered");
       }},
      // GNOME's extension says so before it owns the watcher's name.
      {"host registered before owning the name",
       [&] {
         emit(sessionImpostor.get(), "/StatusNotifierWatcher", kWatcher,
              "StatusNotifierHostRegistered");
       }},
  };
  int times = 0;
  for (const Trigger& trigger : triggers) {
    trigger.send();
    ++times;
    EXPECT_TRUE(spinUntil([&] { return heard.size() >= announcements(times).size(); }))
        << trigger.name;
    ASSERT_TRUE(settled()) << trigger.name;
    ASSERT_EQ(heard, announcements(times)) << trigger.name;
  }

  // One unlock as GNOME makes it, several signals over both buses: one announcement.
  emit(logind.get(), kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
       lockedHint("LockedHint", false));
  emit(screensavers.get(), "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", FALSE));
  emit(logind.get(), kSessionPath, kSessionInterface, "Unlock");
  EXPECT_TRUE(spinUntil([&] { return heard.size() > announcements(times).size(); }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(heard, announcements(times + 1));
}

TEST_F(SessionUnlockTest, LockingOtherSessionsImpostorsAndOtherSignalsAnnounceNothing) {
  // logind: locking, another session, other properties, and someone who is not logind.
  emit(logind.get(), kSessionPath, kSessionInterface, "Lock");
  emit(logind.get(), kOtherSessionPath, kSessionInterface, "Unlock");
  emit(logind.get(), kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
       lockedHint("LockedHint", true));
  emit(logind.get(), kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
       lockedHint("IdleHint", false));
  emit(logind.get(), kOtherSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
       lockedHint("LockedHint", false));
  emit(systemImpostor.get(), kSessionPath, kSessionInterface, "Unlock");
  emit(systemImpostor.get(), kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
       lockedHint("LockedHint", false));
  // The screensavers coming on, and someone who is neither.
  emit(screensavers.get(), "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", TRUE));
  emit(screensavers.get(), "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", TRUE));
  emit(sessionImpostor.get(), "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", FALSE));
  emit(sessionImpostor.get(), "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", FALSE));
  // The watcher's other news.
  emit(watcher.get(), "/StatusNotifierWatcher", kWatcher, "StatusNotifierItemRegistered",
       g_variant_new("(s)", ":1.9/StatusNotifierItem"));
  emit(watcher.get(), "/StatusNotifierWatcher", kWatcher, "StatusNotifierHostUnregistered");
  ASSERT_TRUE(settled());
  EXPECT_TRUE(heard.empty()) << heard.front();

  // The same stand-ins are heard: a real unlock still announces.
  emit(logind.get(), kSessionPath, kSessionInterface, "Unlock");
  EXPECT_TRUE(spinUntil([&] { return !heard.empty(); }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(heard, announcements(1));
}

// Without a system bus the item is announced as before and the screensavers are still heard.
class NoSystemBusTest : public SessionUnlockTest {
 protected:
  NoSystemBusTest() { withSystemBus = false; }
};

TEST_F(NoSystemBusTest, TheScreensaverIsStillHeard) {
  emit(screensavers.get(), "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", FALSE));
  EXPECT_TRUE(spinUntil([&] { return !heard.empty(); }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(heard, announcements(1));
}

}  // namespace
}  // namespace dv::platform::gio
