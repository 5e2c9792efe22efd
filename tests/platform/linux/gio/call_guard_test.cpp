// Calls far larger than any panel sends, from another client on a private session bus, to the
// status item and its exported menu: each is refused with a D-Bus error, and the item and menu
// answer normally afterwards. Calls of the size hosts send still reach the menu.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "support/desktop/dbus_menu_client.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::DbusMenuClient;
using testing::spinUntil;

// The item's path is written out here, while the menu's path is asked from the item in SetUp.
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/app_zavorido_DuruduzeVav";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kRefused = "org.freedesktop.DBus.Error.LimitsExceeded";
// Far more than a host sends, yet well below the 128 MiB that D-Bus allows for one message, so the
// calls are valid in form.
constexpr std::size_t kBigName = 8 * 1024 * 1024;
constexpr int kMany = 100000;

MenuItem row(std::string title, std::string action) {
  MenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}

// Ids 0 to count - 1. The result is a floating reference, which g_variant_new takes over through
// "@ai", so callers do not free it; names() and events() work the same way.
GVariant* ids(int count) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("ai"));
  for (int i = 0; i < count; ++i) g_variant_builder_add(&builder, "i", i);
  return g_variant_builder_end(&builder);
}

GVariant* names(const std::vector<std::string>& list) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const std::string& name : list) g_variant_builder_add(&builder, "s", name.c_str());
  return g_variant_builder_end(&builder);
}

// Each event goes to id 0, the menu's root, with an int32 of 0 as its data and 0 as its time. The
// tests send "hovered", which neither opens the menu nor clicks a row.
GVariant* events(int count, const char* event) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(isvu)"));
  for (int i = 0; i < count; ++i) {
    g_variant_builder_add(&builder, "(isvu)", 0, event, g_variant_new_int32(0), 0u);
  }
  return g_variant_builder_end(&builder);
}

// `arguments` is a function, not a finished GVariant, so a large message is built only when send()
// needs it and the list of calls owns none.
struct Call {
  std::string what;
  bool toMenu;  // else the item
  std::string interface;
  std::string method;
  std::function<GVariant*()> arguments;
};

// The status item with a short menu, once for the suite: its object paths are fixed.
class CallGuardTest : public ::testing::Test {
 protected:
  // The pointers are released from their unique_ptrs so that TearDownTestSuite decides when the
  // objects end, within the test run and not during static destruction at exit.
  static void SetUpTestSuite() {
    bar_ = makeStatusBar(std::string(DV_RESOURCES_DIR) + "/duruduze-vav/icons").release();
    item_ = bar_->makeStatusItem().release();
    item_->setTitle("Zavorido ($1.23 today · $45.60)", {SystemColor::label});
    MenuCallbacks callbacks;
    // The counter is static and is not reset between tests, so a test must compare it with a value
    // it read earlier.
    callbacks.willOpen = [] { ++openings_; };
    item_->attachMenu(std::move(callbacks));
    item_->setMenuItems({row("Refresh now", "refresh"), row("Quit Duruduze Vav", "quitApp")});
  }
  static void TearDownTestSuite() {
    // The item goes before the bar that made it, the reverse of the order in SetUpTestSuite.
    delete item_;
    delete bar_;
  }

  void SetUp() override {
    bus = DbusMenuClient::applicationBusName();
    // Waits until the item answers with its menu path. This must be fatal, because the next line
    // reads the optional without a check.
    ASSERT_TRUE(spinUntil([&] { return client.menuPath(bus).has_value(); }));
    menu = *client.menuPath(bus);
  }

  // The reply, or nothing with `error` holding the D-Bus error. Building, sending and reading
  // 100,000 events takes this process a while under the sanitizers.
  std::optional<GVariant*> send(const Call& call, std::string& error) {
    return client.call(bus, call.toMenu ? menu : kItemPath, call.interface, call.method,
                       call.arguments(), &error, std::chrono::seconds(150));
  }

  // Both objects still answer as a host needs them to.
  void expectAnswering(const std::string& after) {
    auto layout = client.layout(bus, menu);
    ASSERT_TRUE(layout) << "after " << after;
    // The size is checked before the first row is read. A fatal failure leaves only this helper,
    // so the calling test goes on with its next call, and `after` tells which call came before.
    ASSERT_EQ(layout->root.children.size(), 2u) << "after " << after;
    EXPECT_EQ(layout->root.children[0].label, "Refresh now") << "after " << after;
    EXPECT_EQ(client.itemStringProperty(bus, "XAyatanaLabel"), "Zavorido ($1.23 today · $45.60)")
        << "after " << after;
  }

  static inline StatusBar* bar_ = nullptr;
  static inline StatusItem* item_ = nullptr;
  static inline int openings_ = 0;

  DbusMenuClient client;
  std::string bus;
  std::string menu;
};

TEST_F(CallGuardTest, OversizedCallsAreRefusedAndTheMenuStillAnswers) {
  // Declared before the list because the lambdas hold it by reference and read it only when their
  // call is sent.
  const std::string big(kBigName, 'x');
  // Two kinds of excess: very many small entries, and a single string of 8 MiB in a call that is
  // otherwise small. In GetLayout, 0 and -1 ask for the whole tree below the root.
  const std::vector<Call> calls = {
      {"AboutToShowGroup with 100,000 ids", true, kMenuInterface, "AboutToShowGroup",
       [] { return g_variant_new("(@ai)", ids(kMany)); }},
      {"GetLayout with one 8 MiB property name", true, kMenuInterface, "GetLayout",
       [&] { return g_variant_new("(ii@as)", 0, -1, names({big})); }},
      {"EventGroup with 100,000 events", true, kMenuInterface, "EventGroup",
       [] { return g_variant_new("(@a(isvu))", events(kMany, "hovered")); }},
      {"GetLayout with 100,000 property names", true, kMenuInterface, "GetLayout",
       [] {
         return g_variant_new("(ii@as)", 0, -1, names(std::vector<std::string>(kMany, "label")));
       }},
      {"GetGroupProperties with 100,000 ids", true, kMenuInterface, "GetGroupProperties",
       [] { return g_variant_new("(@ai@as)", ids(kMany), names({})); }},
      {"Event with 8 MiB of data", true, kMenuInterface, "Event",
       [&] {
         return g_variant_new("(isvu)", 0, "hovered", g_variant_new_string(big.c_str()), 0u);
       }},
      {"the item's Scroll with an 8 MiB orientation", false, kItemInterface, "Scroll",
       [&] { return g_variant_new("(is)", 1, big.c_str()); }},
      {"the item's properties asked for an 8 MiB name", false, "org.freedesktop.DBus.Properties",
       "Get", [&] { return g_variant_new("(ss)", kItemInterface, big.c_str()); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    std::string error;
    auto reply = send(call, error);
    // A reply belongs to the caller, so it is released even when its arrival fails the test.
    if (reply) g_variant_unref(*reply);
    EXPECT_FALSE(reply.has_value());
    // Searched for, not compared, so other text around the error's name does not matter.
    EXPECT_NE(error.find(kRefused), std::string::npos) << error;
    // Checked after every call, so that damage is pinned to the call that caused it.
    expectAnswering(call.what);
  }
}

TEST_F(CallGuardTest, CallsOfTheSizeHostsSendReachTheMenu) {
  // What panels send, and a generous margin above it.
  const std::vector<std::string> hostNames = {
      "type",      "label",    "enabled",     "visible",      "icon-name",
      "icon-data", "shortcut", "toggle-type", "toggle-state", "children-display"};
  // These names come to over 500,000 bytes and must pass, while the 100,000 ids refused above take
  // only 400,000 (4 bytes each). One byte limit shared by all calls could therefore not satisfy
  // both tests.
  std::vector<std::string> longNames(1000, std::string(500, 'p'));
  const std::vector<Call> calls = {
      {"GetLayout with a host's property names", true, kMenuInterface, "GetLayout",
       [&] { return g_variant_new("(ii@as)", 0, -1, names(hostNames)); }},
      {"GetLayout with 1,000 long property names", true, kMenuInterface, "GetLayout",
       [&] { return g_variant_new("(ii@as)", 0, -1, names(longNames)); }},
      {"AboutToShowGroup with 1,000 ids", true, kMenuInterface, "AboutToShowGroup",
       [] { return g_variant_new("(@ai)", ids(1000)); }},
      {"GetGroupProperties with 1,000 ids", true, kMenuInterface, "GetGroupProperties",
       [&] { return g_variant_new("(@ai@as)", ids(1000), names(hostNames)); }},
      {"EventGroup with 100 events", true, kMenuInterface, "EventGroup",
       [] { return g_variant_new("(@a(isvu))", events(100, "hovered")); }},
      {"the item's Id", false, "org.freedesktop.DBus.Properties", "Get",
       [] { return g_variant_new("(ss)", kItemInterface, "Id"); }},
      {"the item's properties", false, "org.freedesktop.DBus.Properties", "GetAll",
       [] { return g_variant_new("(s)", kItemInterface); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    std::string error;
    auto reply = send(call, error);
    // Not fatal, so the remaining calls are still tried. The menu has two rows, so nearly all of
    // the 1,000 ids name no item, and those calls must be answered all the same.
    EXPECT_TRUE(reply.has_value()) << error;
    if (reply) g_variant_unref(*reply);
  }
  // An opening still reaches the controller, once.
  const int before = openings_;
  // A host sends both messages for one opening of the root, id 0, and willOpen is expected to
  // raise the counter by one for the pair, not once for each.
  EXPECT_TRUE(client.aboutToShow(bus, menu, 0));
  EXPECT_TRUE(client.event(bus, menu, 0, "opened"));
  EXPECT_TRUE(spinUntil([&] { return openings_ == before + 1; }));
  expectAnswering("the host's calls");
}

}  // namespace
}  // namespace dv::platform::gio
