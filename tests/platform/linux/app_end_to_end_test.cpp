// The real executable against a fixture tool in a temporary home, watched and driven over
// D-Bus the way a panel does it.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_child.h"
#include "dbus_menu_client.h"
#include "test_support.h"

namespace dv::platform::gtk {
namespace {

using testing::DbusMenuClient;
using testing::ExportedItem;
using testing::findByLabel;
using testing::readFile;
using testing::spinUntil;
using testing::TempDir;

using App = testing::AppChild;

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::installFixtureTool(home.path()); }

  // The application's item on the bus (not this process's). Looked for among every name on the
  // bus rather than only in the watcher's list: a watcher busy on a loaded machine may be slow
  // to list it (registration itself is the status item test's business).
  std::string appBus() {
    std::string mine = DbusMenuClient::applicationBusName();
    std::string found;
    spinUntil([&] {
      for (const std::string& bus : client.busNames()) {
        if (bus.empty() || bus[0] != ':' || bus == mine) continue;
        if (client.itemStringProperty(bus, "Id") == "app.zavorido.DuruduzeVav") {
          found = bus;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  bool labelBecomes(const std::string& bus, const std::string& label) {
    return spinUntil([&] { return client.itemStringProperty(bus, "XAyatanaLabel") == label; });
  }

  TempDir home;
  DbusMenuClient client;
};

TEST_F(EndToEndTest, QuitEndsTheApplicationWhileAToolRunIsStillGoing) {
  App app(home.path());
  std::string bus = appBus();
  ASSERT_FALSE(bus.empty());
  ASSERT_TRUE(labelBecomes(bus, "Zavorido ($1.23 today · $45.60)"));
  auto menu = client.menuPath(bus);
  ASSERT_TRUE(menu);
  auto layout = client.layout(bus, *menu);
  ASSERT_TRUE(layout);
  const ExportedItem* earnings = findByLabel(layout->root, "Earnings detail…");
  const ExportedItem* quit = findByLabel(layout->root, "Quit Duruduze Vav");
  ASSERT_TRUE(earnings && quit);

  ASSERT_TRUE(client.event(bus, *menu, earnings->id, "clicked"));
  std::string pidFile = home.path() + "/earnings.pid";
  ASSERT_TRUE(
      spinUntil([&] { return readFile(pidFile).value_or("").find('\n') != std::string::npos; }));
  pid_t tool = std::atoi(readFile(pidFile)->c_str());
  ASSERT_GT(tool, 0);

  ASSERT_TRUE(client.event(bus, *menu, quit->id, "clicked"));
  ASSERT_TRUE(spinUntil([&] { return app.exited(); }));
  EXPECT_TRUE(WIFEXITED(app.status()) && WEXITSTATUS(app.status()) == 0);
  // The run was ended with the application: nothing of it is left.
  EXPECT_TRUE(spinUntil([&] { return ::kill(tool, 0) != 0 && errno == ESRCH; }));
  if (::kill(tool, 0) == 0) ::kill(tool, SIGKILL);  // a failed check leaves nothing behind
}

}  // namespace
}  // namespace dv::platform::gtk
