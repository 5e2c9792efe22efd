// The session services against stand-ins on private buses: a package service on a session bus,
// logind on a system bus. Each test starts its own dbus-daemon, so nothing of the machine's
// buses is touched.

#include "platform/linux/gio/session_services.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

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

// --- the package service -------------------------------------------------------------------

constexpr const char* kModify2 =
    "<node><interface name='org.freedesktop.PackageKit.Modify2'>"
    "<method name='InstallPackageNames'>"
    "<arg type='as' name='packages' direction='in'/>"
    "<arg type='s' name='interaction' direction='in'/>"
    "<arg type='s' name='desktop_id' direction='in'/>"
    "<arg type='a{sv}' name='platform_data' direction='in'/>"
    "</method></interface></node>";

struct Call {
  std::vector<std::string> packages;
  std::string desktopId;
};

void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* calls = static_cast<std::vector<Call>*>(data);
  if (std::string(method) == "InstallPackageNames") {
    GVariantIter* names = nullptr;
    const gchar* interaction = nullptr;
    const gchar* desktopId = nullptr;
    g_variant_get(parameters, "(as&s&sa{sv})", &names, &interaction, &desktopId, nullptr);
    Call call;
    call.desktopId = desktopId;
    const gchar* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) call.packages.emplace_back(name);
    g_variant_iter_free(names);
    calls->push_back(call);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

class PackageKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    // The process's shared connection to this bus outlives it; its going must not end the
    // tests that follow (the application itself does end with its session).
    // Held for the whole test: GLib keeps the shared connection only while someone does.
    shared = glib::GObjectPtr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    ASSERT_TRUE(shared);
    g_dbus_connection_set_exit_on_close(shared.get(), FALSE);
  }
  void TearDown() override {
    if (service) g_dbus_connection_unregister_object(service.get(), registration);
    service.reset();
    shared.reset();
  }

  // The stand-in: the object on a connection of its own, not yet under the service's name.
  void startService() {
    service = glib::GObjectPtr<GDBusConnection>::adopt(bus.connect());
    ASSERT_TRUE(service);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kModify2, nullptr);
    static const GDBusInterfaceVTable vtable{onMethod, nullptr, nullptr, {}};
    registration =
        g_dbus_connection_register_object(service.get(), "/org/freedesktop/PackageKit",
                                          info->interfaces[0], &vtable, &calls, nullptr, nullptr);
    g_dbus_node_info_unref(info);
  }

  PrivateBus bus;
  glib::GObjectPtr<GDBusConnection> shared;
  glib::GObjectPtr<GDBusConnection> service;
  guint registration = 0;
  std::vector<Call> calls;
};

// One test: the process's shared session connection is made once, from the address set here.
TEST_F(PackageKitTest, AsksTheServiceOnlyWhenItsNameIsOwned) {
  startService();
  auto installer = makePackageKitInstaller("app.zavorido.DuruduzeVav.desktop");
  EXPECT_FALSE(installer->installPackages({"python3"}).ok());
  // Had it called, the bus would have refused a call to a name nobody owns; the one call counted
  // below, once the name is owned, shows that nothing else reached the service.
  EXPECT_TRUE(calls.empty());

  ASSERT_TRUE(ownName(service.get(), "org.freedesktop.PackageKit"));
  EXPECT_TRUE(installer->installPackages({"python3"}).ok());
  ASSERT_TRUE(spinUntil([&] { return !calls.empty(); }));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].packages, (std::vector<std::string>{"python3"}));
  EXPECT_EQ(calls[0].desktopId, "app.zavorido.DuruduzeVav.desktop");
}

// --- logind --------------------------------------------------------------------------------

void emitPrepareForSleep(GDBusConnection* logind, bool sleeping) {
  g_dbus_connection_emit_signal(logind, nullptr, "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "PrepareForSleep",
                                g_variant_new("(b)", sleeping), nullptr);
  g_dbus_connection_flush_sync(logind, nullptr, nullptr);
}

TEST(LogindEventsTest, OnlyTheWakingUpCountsAndOnlyFromLogind) {
  PrivateBus system;
  ASSERT_FALSE(system.address().empty());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
  g_autoptr(GDBusConnection) logind = system.connect();
  ASSERT_NE(logind, nullptr);
  ASSERT_TRUE(ownName(logind, "org.freedesktop.login1"));
  g_autoptr(GDBusConnection) impostor = system.connect();
  ASSERT_NE(impostor, nullptr);

  auto events = makeLogindEvents();
  int resumes = 0;
  events->onResume([&resumes] { ++resumes; });
  const auto before = events->sinceBoot();
  // The connection the events listen on (the process's shared one), kept past their end.
  g_autoptr(GDBusConnection) shared = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  ASSERT_NE(shared, nullptr);

  emitPrepareForSleep(logind, true);
  ASSERT_TRUE(deliveredInOrder(shared, logind));
  EXPECT_EQ(resumes, 0);
  emitPrepareForSleep(impostor, false);  // not logind: ignored
  ASSERT_TRUE(deliveredInOrder(shared, impostor));
  EXPECT_EQ(resumes, 0);
  emitPrepareForSleep(logind, false);
  EXPECT_TRUE(spinUntil([&] { return resumes == 1; }));
  ASSERT_TRUE(deliveredInOrder(shared, logind));
  EXPECT_EQ(resumes, 1);
  EXPECT_GT(events->sinceBoot(), before);

  events.reset();  // gone: a later signal reaches nothing
  emitPrepareForSleep(logind, false);
  ASSERT_TRUE(deliveredInOrder(shared, logind));
  EXPECT_EQ(resumes, 1);

  // A system bus that goes away ends nothing: the events just stop.
  auto survivor = makeLogindEvents();
  survivor->onResume([&resumes] { ++resumes; });
  bool closed = false;
  g_signal_connect(shared, "closed",
                   G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer closed) {
                     *static_cast<bool*>(closed) = true;
                   }),
                   &closed);
  g_clear_object(&impostor);
  g_clear_object(&logind);
  system.stop();
  // Once the connection has told of its end, and what else it had queued has run, the process is
  // still here.
  EXPECT_TRUE(spinUntil([&] { return closed; }));
  testing::spinPending();
  EXPECT_EQ(resumes, 1);
  g_signal_handlers_disconnect_by_data(shared, &closed);
}

TEST(LogindEventsTest, WithoutASystemBusNothingHappens) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/dv-test-bus", 1);
  auto events = makeLogindEvents();
  int resumes = 0;
  events->onResume([&resumes] { ++resumes; });
  const auto first = events->sinceBoot();
  spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(resumes, 0);
  EXPECT_GE(events->sinceBoot(), first);
}

}  // namespace
}  // namespace dv::platform::gio
