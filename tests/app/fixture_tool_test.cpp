// The controller against real stand-ins for the tool: small shell scripts run as child
// processes in a temporary home directory.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "controller_test.h"
#include "platform/linux/kernel/child_processes.h"
#include "platform/linux/kernel/subreaper.h"
#include "platform/posix/posix_platform.h"

namespace dv::testing {
namespace {

class FixtureToolTest : public ControllerTest {
 public:
  FixtureToolTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dv-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    home_ = pattern;
    fake.environment.home = home_.string();
    fake.environment.environment = platform::posix::makeProcessEnvironment()->variables();
    fake.useRealFiles(platform::posix::makeFileSystem());
    // As the program composes them.
    platform::kernel::becomeSubreaper();
    fake.useRealProcesses(platform::kernel::makeChildProcesses());
  }
  ~FixtureToolTest() override {
    delegate.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  // Installs `body` as the tool, a /bin/sh script, at the home install location.
  void installTool(const std::string& body) {
    const std::filesystem::path bin = home_ / ".local/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "glimmet") << "#!/bin/sh\n" << body;
    std::filesystem::permissions(bin / "glimmet", std::filesystem::perms(0755));
  }

  // Launches and lets only the first refresh finish.
  void launchAndRefresh() {
    launch();
    fake.dispatch.runBackground(0);
    fake.dispatch.drainMain();
  }

  std::filesystem::path home_;
};

const char* kStatus =
    R"({"verdict":"active","health":"ok","earnings":{"today_usd":"1.23","lifetime_usd":"45.60"}})";

TEST_F(FixtureToolTest, ValidStatusFromAFailingExitStillUpdatesTheBar) {
  installTool(std::string("printf '%s\\n' '") + kStatus + "'\nexit 3\n");
  launchAndRefresh();
  EXPECT_EQ(fake.statusBar.lastTitle(),
            (fakes::TitleDraw{"Zavorido ($1.23 today \u00B7 $45.60)", kLabel}));
}

TEST_F(FixtureToolTest, WarningsOnStandardErrorDoNotSpoilTheStatus) {
  installTool(std::string("echo 'warning: cache is old' >&2\nprintf '%s' '") + kStatus +
              "'\necho 'warning: again' >&2\n");
  launchAndRefresh();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($1.23 today \u00B7 $45.60)");
}

TEST_F(FixtureToolTest, BannerBeforeTheDocumentKeepsTheHeldReport) {
  installTool(std::string("printf '%s' '") + kStatus + "'\n");
  launchAndRefresh();
  ASSERT_TRUE(delegate->lastStatus());
  const std::optional<reports::Status> held = delegate->lastStatus();

  installTool(std::string("echo 'glimmet 2.0 starting'\nprintf '%s' '") +
              R"({"verdict":"active","earnings":{"today_usd":"9","lifetime_usd":"9"}})" + "'\n");
  refreshNow();
  EXPECT_EQ(delegate->lastStatus(), held);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($1.23 today \u00B7 $45.60)");
}

TEST_F(FixtureToolTest, NoToolAnywhereTurnsTheBarOffline) {
  launchAndRefresh();
  EXPECT_FALSE(delegate->lastStatus());
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"Zavorido (offline)", kSecondary}));
}

TEST_F(FixtureToolTest, ReportShowsInterleavedErrorOutputWithoutColourCodes) {
  installTool(
      "if [ \"$1\" = history ]; then\n"
      "  printf '\\033[1;32mad one\\033[0m\\n'\n"
      "  echo 'rate limited' >&2\n"
      "  printf 'ad two\\n'\n"
      "fi\n");
  launch();
  fake.dispatch.runAllBackground();
  fake.dispatch.drainMain();
  delegate->showHistory();
  fake.dispatch.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 ad history");
  EXPECT_EQ(fake.reportWindows.text(), "ad one\nrate limited\nad two\n");
}

TEST_F(FixtureToolTest, ToolSeesTheHomeAndPathItIsGiven) {
  installTool("printf '{\"verdict\":\"%s\",\"health\":\"%s\"}' \"$HOME\" \"$PATH\"\n");
  launchAndRefresh();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(delegate->lastStatus()->verdict, home_.string());
  EXPECT_EQ(delegate->lastStatus()->health,
            home_.string() + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
}

}  // namespace
}  // namespace dv::testing
