// The application's status item and the panel's watcher coming and going: the real executable on
// a private session bus, with the indicator service's watcher killed and started by the test.
// The NoHost tests run on a bus that starts without a watcher (run-under-xvfb.sh --no-watcher).

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_child.h"
#include "support/desktop/dbus_menu_client.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform {
namespace {

using testing::AppChild;
using testing::DbusMenuClient;
using testing::readFile;
using testing::spinFor;
using testing::spinUntil;
using testing::TempDir;

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// The watcher lists an item as its bus name followed directly by its path, so registeredApp
// compares everything from the first slash with this.
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/app_zavorido_DuruduzeVav";
// Compared whole with the item's label, so a difference in either amount or in the punctuation
// keeps itemIsBack false.
const std::string kLabel = "Zavorido ($1.23 today · $45.60)";

// The indicator service, started by the test; killed at destruction.
class Watcher {
 public:
  // Returns once the process is spawned, which is before it owns its bus name; callers wait with
  // watcherRuns(). If the variable is missing or the spawn fails, the test is marked failed and
  // pid_ stays 0.
  Watcher() {
    const char* service = std::getenv("DV_WATCHER_SERVICE");
    if (service == nullptr) {
      ADD_FAILURE() << "DV_WATCHER_SERVICE is not set: run this through run-under-xvfb.sh";
      return;
    }
    std::string exe = service;
    char* argv[] = {exe.data(), nullptr};
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to the destructor's waitpid; without it GLib
    // would see to the reaping itself and pid_ could not be waited for here.
    if (!g_spawn_async(
            nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid_, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }
  // The process may already be dead through killWatcher. Until waitpid collects it, its pid stays
  // reserved, so the second SIGKILL cannot reach an unrelated process.
  ~Watcher() {
    // Nothing was spawned. kill with pid 0 would signal the test's whole process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would kill and wait for the same pid a second time, when it may belong to another
  // process.
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  GPid pid_ = 0;
};

class StatusHostTest : public ::testing::Test {
 protected:
  // Runs before the test body, so the tool is in place before any AppChild starts with this home.
  void SetUp() override { testing::installFixtureTool(home.path()); }

  // Asks the bus itself, not the watcher, so there is an answer even when no watcher exists. A
  // call without a reply counts as not running.
  bool watcherRuns() {
    auto reply =
        client.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", g_variant_new("(s)", kWatcher));
    if (!reply) return false;
    // "b" writes a gboolean, which is an int; a C++ bool would be too small for it.
    gboolean owned = FALSE;
    g_variant_get(*reply, "(b)", &owned);
    g_variant_unref(*reply);
    return owned;
  }

  // The application's bus name, from the watcher's list of items.
  std::string registeredApp() {
    for (const std::string& entry : client.registeredItems()) {
      std::size_t slash = entry.find('/');
      // A bus name holds no slash, so the first one starts the path: ":1.42/org/ayatana/…" splits
      // at 5 and gives ":1.42".
      if (slash != std::string::npos && entry.substr(slash) == kItemPath) {
        return entry.substr(0, slash);
      }
    }
    // Empty means not registered, or not yet; callers poll on it.
    return "";
  }

  // Kills whoever owns the watcher's name and waits until the name is free.
  bool killWatcher() {
    // The pid comes from the bus, so this works for the panel's watcher as well as for one the
    // test started. Waiting for the name to go matters: a Watcher started earlier could find it
    // still taken, and watcherRuns() could still be seeing the old owner.
    auto reply =
        client.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", g_variant_new("(s)", kWatcher));
    if (!reply) return false;
    guint32 pid = 0;
    g_variant_get(*reply, "(u)", &pid);
    g_variant_unref(*reply);
    // Pid 0 is refused because kill would then signal the test's own process group.
    if (pid == 0 || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0) return false;
    return spinUntil([&] { return !watcherRuns(); });
  }

  // Registered with the current watcher, its label and at least `rows` menu rows readable.
  bool itemIsBack(std::size_t rows) {
    // Each pass looks everything up afresh, and registration, label and menu must all hold in the
    // same pass. An item that is listed but does not answer yet only means another try.
    return spinUntil([&] {
      std::string bus = registeredApp();
      if (bus.empty() || client.itemStringProperty(bus, "XAyatanaLabel") != kLabel) return false;
      auto menu = client.menuPath(bus);
      if (!menu) return false;
      auto layout = client.layout(bus, *menu);
      // `rows` is a lower bound: a menu that has grown since the count was taken still passes.
      return layout && layout->root.children.size() >= rows;
    });
  }

  // Counts the top-level rows only, not those inside submenus. A missing menu and an unreadable
  // layout both give 0, so a caller can poll until the number is large enough.
  std::size_t menuRows(const std::string& bus) {
    auto menu = client.menuPath(bus);
    if (!menu) return 0;
    auto layout = client.layout(bus, *menu);
    return layout ? layout->root.children.size() : 0;
  }

  // Outlives the AppChild, which is a local of the test body and so is destroyed before the
  // fixture's members.
  TempDir home;
  DbusMenuClient client;
};

// Two rounds, because one would not show that the application still follows the watcher's name
// after it has registered again once.
TEST_F(StatusHostTest, KilledAndRestartedWatcherGetsTheItemBackWithLabelAndMenu) {
  AppChild app(home.path());
  std::string bus;
  ASSERT_TRUE(spinUntil([&] {
    bus = registeredApp();
    return !bus.empty() && client.itemStringProperty(bus, "XAyatanaLabel") == kLabel;
  }));
  std::size_t rows = 0;
  // Keeps the count from the pass that succeeded; it becomes the minimum that the menu must reach
  // after each restart.
  ASSERT_TRUE(spinUntil([&] { return (rows = menuRows(bus)) > 5; }));

  ASSERT_TRUE(killWatcher());  // the panel's
  {
    // The block ends this Watcher, reaping its process, before the second one is started.
    Watcher first;
    ASSERT_TRUE(spinUntil([&] { return watcherRuns(); }));
    EXPECT_TRUE(itemIsBack(rows)) << "after the first restart";
    ASSERT_TRUE(killWatcher());
  }
  Watcher second;
  ASSERT_TRUE(spinUntil([&] { return watcherRuns(); }));
  EXPECT_TRUE(itemIsBack(rows)) << "after the second restart";
  // The same process has to live through both losses; an application that had quit and been
  // replaced would not count.
  EXPECT_FALSE(app.exited());
}

// A stand-in notification server on this process's connection, recording each Notify call.
class NotificationServer {
 public:
  // The XML has to match the signature of Notify that callers send, "susssasa{sv}i" answered by
  // "u", since GLib checks calls against it. The object is registered before the name is
  // requested, so whoever sees the name owned also finds the object.
  NotificationServer() {
    static const char* xml = R"xml(<node><interface name="org.freedesktop.Notifications">
      <method name="Notify">
        <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
        <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
        <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
        <arg type="u" direction="out"/>
      </method></interface></node>)xml";
    node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Only method calls are handled; the interface declares no properties, so the getter and
    // setter stay null.
    static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
    object_ =
        g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications",
                                          node_->interfaces[0], &vtable, this, nullptr, nullptr);
    name_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.Notifications",
                                         G_BUS_NAME_OWNER_FLAGS_NONE, onAcquired, nullptr, this,
                                         nullptr);
  }
  // Both registrations hold `this` as their data, so they are undone before the object goes away,
  // the name first so that new callers stop finding it.
  ~NotificationServer() {
    g_bus_unown_name(name_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_object_unref(bus_);
    g_dbus_node_info_unref(node_);
  }
  // GLib holds the address of this one object; a copy would get no calls and would release the
  // same ids and references again.
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // Set, like `bodies`, from callbacks that run while the main context is iterated, so a test sees
  // changes only after spinning.
  bool owned = false;
  std::vector<std::string> bodies;  // "app name|summary|body" of each call

 private:
  static void onAcquired(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<NotificationServer*>(data)->owned = true;
  }
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    const gchar* app = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    // "&s" lends pointers into `parameters` instead of copying, so the strings are joined into a
    // std::string before the call ends. The null arguments skip the replaced id, icon, actions,
    // hints and timeout.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, nullptr, nullptr, &summary, &body,
                  nullptr, nullptr, nullptr);
    static_cast<NotificationServer*>(data)->bodies.push_back(std::string(app) + "|" + summary +
                                                             "|" + body);
    // The caller waits for an id until its timeout if none is sent. Each notification gets the
    // same id, 1.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
  }

  GDBusNodeInfo* node_;
  GDBusConnection* bus_;
  guint object_ = 0;
  guint name_ = 0;
};

// A final newline adds no empty element: "one\n" ends at 3, start becomes 4, the size, and the
// loop stops with one line. Blank lines in between do count, so a size of 1 means just one line
// was written.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

TEST_F(StatusHostTest, NoHostTellsOnceAndTheItemRegistersWhenAWatcherStarts) {
  ASSERT_FALSE(watcherRuns()) << "run this test through run-under-xvfb.sh --no-watcher";
  NotificationServer notifications;
  // The application must find the server at its start, so it is launched only once the name is
  // held.
  ASSERT_TRUE(spinUntil([&] { return notifications.owned; }));
  std::string errors = home.path() + "/stderr.log";
  AppChild app(home.path(), errors);

  ASSERT_TRUE(spinUntil([&] { return !notifications.bodies.empty(); }));
  auto said = lines(readFile(errors).value_or(""));
  ASSERT_EQ(said.size(), 1u) << readFile(errors).value_or("");
  EXPECT_NE(said[0].find("no status-bar host is running"), std::string::npos) << said[0];
  const std::string& shown = notifications.bodies[0];
  // A match at position 0 with the separator included pins the whole application name, not just
  // its beginning.
  EXPECT_EQ(shown.rfind("Duruduze Vav|", 0), 0u) << shown;
  EXPECT_NE(shown.find("AppIndicator extension"), std::string::npos) << shown;
  EXPECT_FALSE(app.exited());

  Watcher watcher;
  ASSERT_TRUE(spinUntil([&] { return watcherRuns(); }));
  // No host was there earlier to take a row count from, so a fixed minimum is used.
  EXPECT_TRUE(itemIsBack(10));
  // Once per run: neither a longer wait nor the watcher coming brings a second notice.
  spinFor(std::chrono::seconds(6));
  EXPECT_EQ(notifications.bodies.size(), 1u);
  EXPECT_EQ(lines(readFile(errors).value_or("")).size(), 1u);
}

TEST_F(StatusHostTest, NoHostAndNoNotificationServerLeavesTheStderrLineAlone) {
  ASSERT_FALSE(watcherRuns()) << "run this test through run-under-xvfb.sh --no-watcher";
  std::string errors = home.path() + "/stderr.log";
  AppChild app(home.path(), errors);
  ASSERT_TRUE(spinUntil([&] { return !readFile(errors).value_or("").empty(); }));
  // Leaves time for a second line, such as a complaint about the undelivered notification, to
  // appear and fail the count.
  spinFor(std::chrono::seconds(1));
  EXPECT_EQ(lines(readFile(errors).value_or("")).size(), 1u) << *readFile(errors);
  EXPECT_FALSE(app.exited());
}

// A session bus of the test's own: losing it must end the application with a reason.
TEST(SessionBusTest, LostConnectionEndsTheApplicationWithOneLine) {
  TempDir home;
  testing::installFixtureTool(home.path());
  // --nofork keeps the spawned pid that of the daemon itself, so the SIGKILL below hits it;
  // --print-address=1 writes the address to stdout, which is the pipe read here.
  char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                  const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
  GPid daemon = 0;
  gint out = -1;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async_with_pipes(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
      &daemon, nullptr, &out, nullptr, &error))
      << (error != nullptr ? error->message : "");
  // Reading blocks until the daemon has printed its line. End of file before any byte leaves the
  // address empty, which fails the test.
  std::string address;
  char c = 0;
  while (::read(out, &c, 1) == 1 && c != '\n') address += c;
  ::close(out);
  ASSERT_FALSE(address.empty());

  // A connection of its own, since g_bus_get_sync would give the shared one to the bus the test
  // itself runs on.
  g_autoptr(GDBusConnection) bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  std::string errors = home.path() + "/stderr.log";
  AppChild app(home.path(), errors, {"DBUS_SESSION_BUS_ADDRESS=" + address});
  // The application is up once its item answers on the bus (it holds its one-instance name by
  // then, and has made every subscription of its start): the bus is then taken away from a
  // running application, not from one half-way through starting.
  EXPECT_TRUE(spinUntil([&] {
    // While the name has no owner the call fails and gives null, so the poll goes on.
    GVariant* owner = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", "app.zavorido.DuruduzeVav"), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (owner == nullptr) return false;
    const gchar* unique = nullptr;
    g_variant_get(owner, "(&s)", &unique);
    // Only the fact of an answer matters, so the value is dropped. `unique` points into `owner`,
    // which is therefore released after this call.
    GVariant* id = g_dbus_connection_call_sync(
        bus, unique, kItemPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Id"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_variant_unref(owner);
    if (id == nullptr) return false;
    g_variant_unref(id);
    return true;
  }));
  // Also sets the pointer to null, so g_autoptr does not release it again.
  g_clear_object(&bus);

  ::kill(daemon, SIGKILL);
  ::waitpid(daemon, nullptr, 0);
  g_spawn_close_pid(daemon);
  ASSERT_TRUE(spinUntil([&] { return app.exited(); }));
  // WIFEXITED tells an exit of its own from death by a signal; only the former has an exit status
  // to compare.
  EXPECT_TRUE(WIFEXITED(app.status()) && WEXITSTATUS(app.status()) == 1) << app.status();
  auto said = lines(readFile(errors).value_or(""));
  ASSERT_EQ(said.size(), 1u) << readFile(errors).value_or("");
  EXPECT_NE(said[0].find("lost the connection to the D-Bus session bus"), std::string::npos)
      << said[0];
}

TEST(SessionBusTest, NoSessionBusIsOneLineAndStatusOne) {
  TempDir home;
  testing::installFixtureTool(home.path());
  std::string errors = home.path() + "/stderr.log";
  // Nothing creates this socket in the temporary home, so connecting fails at once and the
  // application never has a bus to lose.
  AppChild app(home.path(), errors,
               {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.path() + "/no-bus-here"});
  ASSERT_TRUE(spinUntil([&] { return app.exited(); }));
  EXPECT_TRUE(WIFEXITED(app.status()) && WEXITSTATUS(app.status()) == 1) << app.status();
  auto said = lines(readFile(errors).value_or(""));
  ASSERT_EQ(said.size(), 1u) << readFile(errors).value_or("");
  EXPECT_NE(said[0].find("no D-Bus session bus"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace dv::platform
